// The records of the tower of fields GF(q), GF(q³) and GF(q⁶), and the rules that all its levels share.
//
// Layout. A record is laid out by its init operation at the very address that the caller passes, in as many bytes as
// its get-size operation reports; the address must suit a pointer. Its arrays follow it in the same buffer, so a
// record cannot be copied or moved. No operation allocates, and none checks its pointers or lengths.
//
// Form. The values of element records are plain residues. Values inside contexts and points are *encoded*: a is kept
// as a·R mod q, with R = 2^(32n) for a prime of n words. The Montgomery product of two encoded values is encoded; that
// of an encoded and a plain value is plain. A result may be any operand unless an operation says otherwise.
//
// Threads. Every operation, also one that only reads, borrows from the pools of its context and of the fields below
// it. A context therefore serves one thread at a time.
//
// Timing. Nothing here runs in constant time: the code verifies public values and is not meant for secrets.
#pragma once

#include "crypto/montgomery.h"
#include "epid/pool.h"

#include <type_traits>

namespace kiv::epid {

/// GF(q) for an odd prime q of n words. The five arrays, the engine and the pool follow the record.
struct PrimeField {
    static constexpr uint32_t kId = 0x4B61737E;
    static constexpr uint32_t kElementId = 0x4B61737F;
    static constexpr int kPoolSlots = 10;

    uint32_t id;
    int degree_less_one; ///< Always 0.
    int element_length;
    int modulus_length;
    Word* modulus;
    uint32_t reserved;
    Word* half_modulus; ///< (q − 1)/2.
    Word* one;
    Word* mont_one;
    Word* non_residue; ///< The smallest quadratic non-residue, encoded.
    MontEngine* engine;
    Word* pool_top;

    int PoolSlotLength() const { return element_length + 1; }
};

/// Ground[x]/f(x) for a monic f. An element is its coefficients, the constant one first. The modulus and the pool
/// follow the record.
template <class GroundField>
struct ExtensionField {
    using Ground = GroundField;
    static constexpr bool kOverPrimeField = std::is_same_v<Ground, PrimeField>;
    static constexpr uint32_t kId = kOverPrimeField ? 0x4B617380 : 0x4B617382;
    static constexpr uint32_t kElementId = kId + 1;
    static constexpr int kPoolSlots = kOverPrimeField ? 14 : 10;

    uint32_t id;
    int degree_less_one;
    int element_length;
    Word* modulus;  ///< All of f's coefficients, the leading 1 included, encoded.
    Ground* ground; ///< Not owned.
    Word* pool_top;
    uint32_t reserved[2];

    int Degree() const { return degree_less_one + 1; }
    int PoolSlotLength() const { return element_length; }
};

using FiniteField = ExtensionField<PrimeField>;
using QuadFieldExt = ExtensionField<FiniteField>;

/// A plain value of a field. Its words follow the record.
template <class Field>
struct Element {
    uint32_t id;
    Word* value;
};

using PFElement = Element<PrimeField>;
using PFXElement = Element<FiniteField>;
using PFXQElement = Element<QuadFieldExt>;

static_assert(!kTargetLayout || (sizeof(PrimeField) == 48 && sizeof(FiniteField) == 32 && sizeof(PFElement) == 8));

/// The prime field at the foot of `field`'s tower.
template <class Field>
PrimeField* PrimeOf(Field* field)
{
    if constexpr (std::is_same_v<Field, PrimeField>)
        return field;
    else
        return PrimeOf(field->ground);
}

/// Fills ⌈bits/32⌉ words with random bits and answers 0.
using RandomFunction = int (*)(Word* words, int bits, void* parameter);

/// Only the values of a prime field have an order; all else is equal or different.
enum class Comparison : uint32_t { Equal = 0, Different = 1, Greater = 2, Less = 3 };

} // namespace kiv::epid
