// Constructors that size, allocate and lay out the mathematical objects in one call.
//
// Each answers the object, or null when there is no room for it or its init operation refuses the values. An object is
// one block; those that it was built on must outlive it.
#pragma once

#include "epid/pairing.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace kiv::epid {

/// Where an object is to lie. Without a buffer it gets a zero-filled block, which the caller gives to `free`.
struct Storage {
    void* buffer = nullptr;
    int size = 0;
};

struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};

/// The owner of an allocated object.
template <class Object>
using Owned = std::unique_ptr<Object, FreeBlock>;

/// Frees objects that a record points to, and clears the pointers.
template <class... Objects>
void FreeAndClear(Objects*&... objects)
{
    (Owned<Objects>(std::exchange(objects, nullptr)), ...);
}

/// The primitives count bytes in signed 32 bits, so no buffer here is longer, whatever the machine could give.
inline constexpr uint64_t kLargestBuffer = INT32_MAX;

/// A zero-filled block, for a size that was computed wide from outside numbers; null when it cannot be had.
Owned<uint8_t> NewBytes(uint64_t size);

PrimeField* NewFq(const Word* modulus, int bits, Storage storage = {});
FiniteField* NewFq3(PrimeField* ground, int degree, const Word* modulus, Storage storage = {});
/// The field in which y² = qnr.
QuadFieldExt* NewFq6(FiniteField* ground, const Word* qnr, int length, Storage storage = {});

// Null words give zero.
PFElement* NewFqElem(const Word* words, int length, PrimeField* field, Storage storage = {});
PFXElement* NewFq3Elem(FiniteField* field, const Word* words, int length, Storage storage = {});
PFXQElement* NewFq6Elem(const Word* words, int length, QuadFieldExt* field, Storage storage = {});

// The same with an owner, for code that is written once for both fields.
inline Owned<PFElement> WorkingElement(const Word* words, int length, PrimeField* field)
{
    return Owned<PFElement>(NewFqElem(words, length, field));
}

inline Owned<PFXElement> WorkingElement(const Word* words, int length, FiniteField* field)
{
    return Owned<PFXElement>(NewFq3Elem(field, words, length));
}

// The point at infinity.
PFECPoint* NewFqEcPoint(ECPField* curve, Storage storage = {});
PFXECPoint* NewFq3EcPoint(ECFField* curve, Storage storage = {});

/// A curve over a new field, from numbers of ⌈bits/32⌉ words. On success the field, which is always allocated, and a
/// point that holds the base point go to the caller too; neither output may be null.
ECPField* NewFqCurve(int bits, const Word* a, const Word* b, const Word* gx, const Word* gy, const Word* modulus,
                     const Word* order, uint32_t cofactor, PrimeField** field, PFECPoint** base_point,
                     Storage point_storage = {}, Storage curve_storage = {});

/// The same over a new extension of `ground`, with the cofactor 1. `a` and `b` lie in the ground field; `gx` and `gy`
/// have `degree` coefficients.
ECFField* NewFq3Curve(int bits, const Word* a, const Word* b, const Word* gx, const Word* gy, const Word* modulus,
                      int degree, const Word* order, int order_length, PrimeField* ground, FiniteField** field,
                      PFXECPoint** base_point, Storage point_storage = {}, Storage curve_storage = {});

TatePairing* NewPairing(ECPField* g1, ECFField* g2, QuadFieldExt* gt, Storage storage = {});

/// A positive big number of ⌈length/4⌉ words, at least one, from as many words or from `length` big-endian octets.
/// A null value gives zero. The answer is the number's buffer.
void* NewBn(const void* value, int length, bool is_octets, Storage storage = {});

} // namespace kiv::epid
