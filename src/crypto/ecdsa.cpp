// Key pairs and ECDSA.
#include "crypto/ecdsa.h"

#include "crypto/gcd.h"

namespace kiv::crypto {
namespace {

/// From 1 to n - 1.
bool IsScalar(const BigNum* number, const EcpState* curve)
{
    return BnSignum(number) > 0 && BnCmpSigned(number, curve->order) < 0;
}

/// r = the affine x of a finite point, modulo the order.
void ReducedX(const EcpPoint* point, BigNum* r, EcpState* curve, BnList* pool)
{
    curve->methods->GetPointAffine(r, nullptr, point, curve, pool);
    // The coordinate lies below the field's prime, which can exceed the order: with an order of
    // 19, an x of 20 becomes 1.
    BnMod(r, curve->order, r);
}

/// The work space holds k, its inverse and multiples of the private key, any of which gives that key away.
void WipeWorkSpace(const EcpState* curve)
{
    BnList* pool = curve->pool;
    // A local head walks the list, so the curve's own pool stays whole for the next call.
    while (BigNum* temporary = BnListGet(&pool))
        BnWipe(temporary);
    MontEngine* engine = curve->order_engine;
    BnWipe(engine->work);
    // `BnModInv` builds a cofactor of k in these words, which can end as the inverse itself, and
    // they lie outside the pool.
    BnuFill(0, engine->modulus->scratch, engine->modulus->room);
}

// s = k⁻¹·(e + d·r) mod n, for digest e and private key d. With n = 19, e = 5, d = 3, r = 7 and k
// = 2, the inverse is 10, the sum 26 becomes 7, and s = 70 mod 19 = 13.
Status MakeSignature(BigNum* digest, const BigNum* private_key, BigNum* r, BigNum* s, EcpState* curve)
{
    const EcpKeyPair& ephemeral = curve->ephemeral;
    MontEngine* engine = curve->order_engine;
    BnList* pool = curve->pool;
    BigNum* k_inverse = BnListGet(&pool);
    BigNum* sum = BnListGet(&pool);
    BigNum* t = BnListGet(&pool);
    if (EcpPointIsInfinity(ephemeral.public_key) || BnModInv(ephemeral.private_key, engine->modulus, k_inverse) != kOk)
        return kErrEphemeralKey;

    BnMod(digest, curve->order, sum);
    MontForm(private_key, engine, t);
    BigNum* x = BnListGet(&pool);
    ReducedX(ephemeral.public_key, x, curve, pool);
    BnCopy(x, r);
    // A zero r would drop the private key out of s.
    if (BnIsZero(r))
        return kErrEphemeralKey;
    // Two digests signed with one k would reveal the private key, so the pair goes before s is
    // known; from here on only the inverse is needed.
    EcpClearKeyPair(ephemeral);

    // Each product has one plain factor and one residue, and so comes out plain.
    MontMul(t, r, engine, t);
    BnAdd(sum, t, sum);
    // Both terms are below n, so one subtraction is enough.
    if (BnCmpSigned(sum, curve->order) >= 0)
        BnSub(sum, curve->order, sum);
    MontForm(sum, engine, sum);
    MontMul(k_inverse, sum, engine, s);
    return BnIsZero(s) ? kErrEphemeralKey : kOk;
}

// With w = s⁻¹, the point (e·w)·G + (r·w)·Q must have r as its reduced x. In the example of
// `MakeSignature`, w = 3 gives the factors 15 and 2, and 15 + 2·3 = 21 is k = 2 again modulo 19.
bool IsValidSignature(BigNum* digest, const BigNum* r, const BigNum* s, EcpState* curve)
{
    // Against the point at infinity anyone could make up a signature.
    const EcpPoint* public_key = curve->regular.public_key;
    if (EcpPointIsInfinity(public_key) || !IsScalar(r, curve) || !IsScalar(s, curve))
        return false;

    MontEngine* engine = curve->order_engine;
    BnList* pool = curve->pool;
    BigNum* u1 = BnListGet(&pool);
    BigNum* u2 = BnListGet(&pool);
    BigNum* w = BnListGet(&pool);
    // The inversion works in the scratch words of its operand, so it gets a copy of s; u1 is free
    // until the digest goes in.
    BnCopy(s, u1);
    if (BnModInv(u1, engine->modulus, w) != kOk)
        return false;
    MontForm(w, engine, w);
    BnMod(digest, curve->order, u1);
    MontMul(u1, w, engine, u1);
    MontMul(r, w, engine, u2);

    EcpPoint sum = EcpTakePoint(&pool);
    curve->methods->ProdPoint(curve->base_point, u1, public_key, u2, &sum, curve, pool);
    // Infinity has no affine x to compare.
    if (EcpPointIsInfinity(&sum))
        return false;
    ReducedX(&sum, w, curve, pool);
    return BnCmpSigned(w, r) == 0;
}

} // namespace

Status EcpGenKeyPair(void* private_key, void* public_key, void* state, RandomBits random, void* parameter)
{
    auto* curve = Locate<EcpState>(state);
    auto* key = Locate<BigNum>(private_key);
    const int32_t words = WordsForBits(curve->order_bits);
    do {
        random(key->value, curve->order_bits, parameter);
        // Without the mask, a 521-bit order in 17 words would accept only about one draw in 2^23.
        key->value[words - 1] &= TopWordMask(curve->order_bits);
        BnAdoptWords(key, words);
    } while (!IsScalar(key, curve));
    return EcpMulPointScalar(curve->base_point, key, public_key, curve);
}

Status EcpSetKeyPair(const void* private_key, const void* public_key, int32_t regular, void* state)
{
    auto* curve = Locate<EcpState>(state);
    const EcpKeyPair& pair = regular ? curve->regular : curve->ephemeral;
    if (private_key) {
        BnCopy(Locate<BigNum>(private_key), pair.private_key);
        // Only the magnitude counts: -5 is stored as 5.
        pair.private_key->sign = Sign::Positive;
    }
    if (public_key)
        EcpMakeAffine(Locate<EcpPoint>(public_key), pair.public_key, curve, curve->pool);
    return kOk;
}

Status EcpSignDsa(void* digest, const void* private_key, void* r, void* s, void* state)
{
    auto* curve = Locate<EcpState>(state);
    const Status status =
        MakeSignature(Locate<BigNum>(digest), Locate<BigNum>(private_key), Locate<BigNum>(r), Locate<BigNum>(s), curve);
    // Runs after failures too, since k may already have been inverted by then.
    WipeWorkSpace(curve);
    return status;
}

Status EcpVerifyDsa(void* digest, const void* r, const void* s, CheckResult* result, void* state)
{
    const bool valid =
        IsValidSignature(Locate<BigNum>(digest), Locate<BigNum>(r), Locate<BigNum>(s), Locate<EcpState>(state));
    *result = valid ? CheckResult::Valid : CheckResult::InvalidSignature;
    // A bad signature is no error here; the verdict is in `result` alone.
    return kOk;
}

} // namespace kiv::crypto
