// The context of an elliptic curve y² = x³ + a·x + b over GF(p), and the table of its point methods.
//
// The order of calls is `EcpGetSize`, `EcpInit`, one of the two setters, then point.h and ecdsa.h. Every operation
// takes its temporaries from the state's one pool, so even those that only read the curve need the state to
// themselves. NO curve operation is constant-time: scalar multiplication branches on the bits of the scalar.
#pragma once

#include "crypto/montgomery.h"

namespace kiv::crypto {

struct EcpPoint;
struct EcpState;

/// The curves of SEC 2.
enum class EcpStdCurve : uint32_t {
    /// What a state reports after `EcpSetCurve`; no id for `EcpSetStdCurve`.
    Arbitrary = 0,
    Secp112r1 = 0x10000,
    Secp112r2,
    Secp128r1,
    Secp128r2,
    Secp160r1,
    Secp160r2,
    Secp192r1,
    Secp224r1,
    Secp256r1,
    Secp384r1,
    Secp521r1,
};

/// The point operations in one representation of the field. Coordinates that go in and out are plain; points must
/// have been set. `pool` is the first free temporary. A result may be an operand, except in `ProdPoint`.
struct EcpMethods {
    void (*SetPointProjective)(const BigNum* x, const BigNum* y, const BigNum* z, EcpPoint* p, EcpState* curve);
    void (*SetPointAffine)(const BigNum* x, const BigNum* y, EcpPoint* p, EcpState* curve);
    void (*GetPointProjective)(BigNum* x, BigNum* y, BigNum* z, const EcpPoint* p, EcpState* curve);
    /// For a finite point. Either output may be null.
    void (*GetPointAffine)(BigNum* x, BigNum* y, const EcpPoint* p, EcpState* curve, BnList* pool);
    /// 1 for a point on the curve or at infinity, else 0.
    int32_t (*IsOnCurve)(const EcpPoint* p, EcpState* curve, BnList* pool);
    /// 0 for the same point, else 1.
    int32_t (*ComparePoint)(const EcpPoint* p, const EcpPoint* q, EcpState* curve, BnList* pool);
    void (*NegPoint)(const EcpPoint* p, EcpPoint* r, EcpState* curve);
    void (*DblPoint)(const EcpPoint* p, EcpPoint* r, EcpState* curve, BnList* pool);
    void (*AddPoint)(const EcpPoint* p, const EcpPoint* q, EcpPoint* r, EcpState* curve, BnList* pool);
    /// r = k·p, for a scalar of either sign and at most ⌈(bits + 33)/32⌉ words.
    void (*MulPoint)(const EcpPoint* p, const BigNum* k, EcpPoint* r, EcpState* curve, BnList* pool);
    /// r = k1·p + k2·q.
    void (*ProdPoint)(const EcpPoint* p, const BigNum* k1, const EcpPoint* q, const BigNum* k2, EcpPoint* r,
                      EcpState* curve, BnList* pool);
};

/// The methods for any odd prime, on Montgomery residues.
const EcpMethods* EcpGenGetMethods();

/// The methods for the primes of fixed_prime.h, on plain residues. They do not reduce the coordinates they are given.
const EcpMethods* EcpP128GetMethods();
const EcpMethods* EcpP192GetMethods();
const EcpMethods* EcpP224GetMethods();
const EcpMethods* EcpP256GetMethods();
const EcpMethods* EcpP384GetMethods();
const EcpMethods* EcpP521GetMethods();

struct EcpKeyPair {
    BigNum* private_key;
    /// In affine form, or the point at infinity when there is none.
    EcpPoint* public_key;
};

struct EcpState {
    static constexpr uint32_t kId = 0x20454350;

    uint32_t id;
    /// The domain parameters as they were supplied.
    BigNum* p;
    BigNum* a;
    BigNum* b;
    BigNum* gx;
    BigNum* gy;
    BigNum* order;
    EcpStdCurve standard;
    /// Points at `own_methods`.
    const EcpMethods* methods;
    int32_t field_bits;
    int32_t order_bits;
    int32_t a_is_minus_three;
    BigNum* a_encoded;
    BigNum* b_encoded;
    MontEngine* field_engine;
    EcpPoint* base_point;
    /// A residue of `order_engine`.
    BigNum* cofactor;
    MontEngine* order_engine;
    EcpKeyPair regular;
    EcpKeyPair ephemeral;
    /// Set aside, and never initialised.
    PrimeGenState* reserved;
    BnList* pool;
    EcpMethods own_methods;
};
static_assert(!kTargetLayout || sizeof(EcpState) == 35 * sizeof(uint32_t));

/// A state for primes of up to `bits` bits.
Status EcpGetSize(int32_t bits, int32_t* size);
Status EcpInit(int32_t bits, void* buffer);

/// Sets a curve from the magnitudes of six numbers, with the generic methods, and clears both key pairs. Nothing is
/// validated; with an even prime or order the curve is of no use.
Status EcpSetCurve(const void* p, const void* a, const void* b, const void* gx, const void* gy, const void* order,
                   Word cofactor, void* state);

/// Sets a standard curve, with the quickest methods for it, and clears both key pairs. After `kErrUnknownCurve` the
/// state must be given a curve again.
Status EcpSetStdCurve(EcpStdCurve id, void* state);

/// What both setters do once the state has its methods.
void EcpSetCurveCommon(EcpStdCurve id, int32_t p_length, const Word* p, int32_t a_length, const Word* a,
                       int32_t b_length, const Word* b, int32_t gx_length, const Word* gx, int32_t gy_length,
                       const Word* gy, int32_t order_length, const Word* order, Word cofactor, EcpState* curve);

/// Each output needs room for its value.
Status EcpGetCurve(void* p, void* a, void* b, void* gx, void* gy, void* order, Word* cofactor, void* state);

Status EcpGetOrderBits(int32_t* bits, const void* state);

} // namespace kiv::crypto
