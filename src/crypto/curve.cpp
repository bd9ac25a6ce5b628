// Laying out a curve context, setting its curve and reading it back.
#include "crypto/curve.h"

#include "crypto/point.h"

namespace kiv::crypto {
namespace {

/// Verification, the deepest chain of calls, holds fewer than this at once.
constexpr int32_t kPoolSize = 32;

/// The order may be one bit longer than the prime; a temporary has a further word for sums and multiples.
constexpr int32_t OrderBits(int32_t bits)
{
    return bits + 1;
}

// With 256 bits and 32-bit words, a field element takes 8 words, the order 257 bits or 9 words,
// and a temporary 289 bits or 10 words.
constexpr int32_t TemporaryBits(int32_t bits)
{
    return OrderBits(bits) + kWordBits;
}

EcpPoint* PlacePoint(int32_t bits, SubAreas& areas)
{
    auto* point = areas.Take<EcpPoint>(EcpPointSize(bits));
    EcpPointInit(bits, point);
    return point;
}

/// The field arithmetic reads whole words, so what lies above the length must be zero.
void SetPadded(int32_t length, const Word* words, BigNum* number)
{
    // `BnSet` writes just the trimmed words, so without the padding a short value set over a
    // longer one would keep the old high words.
    BnSet(Sign::Positive, length, words, number);
    BnPad(number, number->room);
}

bool IsAMinusThree(const EcpState* curve)
{
    // Borrows the pool's first number without taking it, so whatever it held is lost. Its further
    // word leaves space for the sum. With p = 23, a = 20 passes, since 20 + 3 = 23.
    BigNum* sum = BnSetWord(curve->pool->number, 3);
    BnAdd(sum, curve->a, sum);
    return BnCmpSigned(sum, curve->p) == 0;
}

} // namespace

Status EcpGetSize(int32_t bits, int32_t* size)
{
    // The terms must match the areas `EcpInit` takes. The seven field-sized numbers are p, a, b,
    // gx, gy and the two encoded coefficients; the four order-sized ones are the order, the
    // cofactor and one in each key pair.
    const int32_t field_room = WordsForBits(bits);
    const int32_t order_room = WordsForBits(OrderBits(bits));
    *size = kSizeWithSlack<EcpState> + 7 * BnSize(field_room) + 4 * BnSize(order_room) + MontSize(field_room) +
            MontSize(order_room) + 3 * EcpPointSize(bits) + PrimeGenSize(OrderBits(bits)) +
            BnListGetSize(TemporaryBits(bits), kPoolSize);
    return kOk;
}

Status EcpInit(int32_t bits, void* buffer)
{
    const int32_t field_room = WordsForBits(bits);
    const int32_t order_room = WordsForBits(OrderBits(bits));
    auto* curve = Locate<EcpState>(buffer);
    // Braced initialisers are evaluated in the order written, so the areas follow the order of the
    // fields. `methods` points into this same record, at a table that is still empty;
    // `EcpSetCurve` fills it. The bit counts are upper bounds until a curve is set.
    SubAreas areas(curve);
    *curve = {
        .id = EcpState::kId,
        .p = BnPlace(field_room, areas),
        .a = BnPlace(field_room, areas),
        .b = BnPlace(field_room, areas),
        .gx = BnPlace(field_room, areas),
        .gy = BnPlace(field_room, areas),
        .order = BnPlace(order_room, areas),
        .standard = EcpStdCurve::Arbitrary,
        .methods = &curve->own_methods,
        .field_bits = bits,
        .order_bits = OrderBits(bits),
        .a_is_minus_three = 0,
        .a_encoded = BnPlace(field_room, areas),
        .b_encoded = BnPlace(field_room, areas),
        .field_engine = MontPlace(field_room, areas),
        .base_point = PlacePoint(bits, areas),
        .cofactor = BnPlace(order_room, areas),
        .order_engine = MontPlace(order_room, areas),
        .regular = {BnPlace(order_room, areas), PlacePoint(bits, areas)},
        .ephemeral = {BnPlace(order_room, areas), PlacePoint(bits, areas)},
        .reserved = areas.Take<PrimeGenState>(PrimeGenSize(OrderBits(bits))),
        .pool = BnListInit(TemporaryBits(bits), kPoolSize,
                           areas.Take<BnList>(BnListGetSize(TemporaryBits(bits), kPoolSize))),
        .own_methods = {},
    };
    return kOk;
}

Status EcpSetCurve(const void* p, const void* a, const void* b, const void* gx, const void* gy, const void* order,
                   Word cofactor, void* state)
{
    // Only lengths and words are passed on, not signs, so a coefficient of -3 has to be given as p
    // - 3.
    const auto length = [](const void* number) { return Locate<BigNum>(number)->length; };
    const auto words = [](const void* number) { return Locate<BigNum>(number)->value; };
    auto* curve = Locate<EcpState>(state);
    curve->own_methods = *EcpGenGetMethods();
    EcpSetCurveCommon(EcpStdCurve::Arbitrary, length(p), words(p), length(a), words(a), length(b), words(b), length(gx),
                      words(gx), length(gy), words(gy), length(order), words(order), cofactor, curve);
    return kOk;
}

void EcpSetCurveCommon(EcpStdCurve id, int32_t p_length, const Word* p, int32_t a_length, const Word* a,
                       int32_t b_length, const Word* b, int32_t gx_length, const Word* gx, int32_t gy_length,
                       const Word* gy, int32_t order_length, const Word* order, Word cofactor, EcpState* curve)
{
    curve->standard = id;
    curve->field_bits = BnuHighestSetBit(p, p_length) + 1;
    curve->order_bits = BnuHighestSetBit(order, order_length) + 1;
    SetPadded(p_length, p, curve->p);
    SetPadded(a_length, a, curve->a);
    SetPadded(b_length, b, curve->b);
    SetPadded(gx_length, gx, curve->gx);
    SetPadded(gy_length, gy, curve->gy);
    SetPadded(order_length, order, curve->order);
    BnSetWord(curve->cofactor, cofactor);
    // Needs p and a already stored, and overwrites the pool's first number.
    curve->a_is_minus_three = IsAMinusThree(curve);

    if (MontSetModulus(p, p_length, curve->field_engine) == kOk) {
        // The encoded values need the field engine, so they wait for its modulus to be accepted.
        // `BnSetZero` clears the whole room before the result is written.
        MontForm(curve->a, curve->field_engine, BnSetZero(curve->a_encoded));
        MontForm(curve->b, curve->field_engine, BnSetZero(curve->b_encoded));
        EcpSetPoint(curve->gx, curve->gy, curve->base_point, curve);
    }
    // From here the cofactor is held in Montgomery form, or stays plain if the engine refused the
    // order; `EcpGetCurve` has to tell the two apart.
    if (MontSetModulus(order, order_length, curve->order_engine) == kOk)
        MontForm(curve->cofactor, curve->order_engine, curve->cofactor);

    EcpClearKeyPair(curve->regular);
    EcpClearKeyPair(curve->ephemeral);
}

Status EcpGetCurve(void* p, void* a, void* b, void* gx, void* gy, void* order, Word* cofactor, void* state)
{
    const auto* curve = Locate<EcpState>(state);
    // An even order has no engine, and its cofactor was never encoded.
    BigNum* plain = curve->cofactor;
    if (BnIsOdd(curve->order)) {
        plain = curve->pool->number;
        // A Montgomery product with plain 1 removes the factor R. In small numbers, with order 13
        // and R = 16, a cofactor of 4 is held as 64 mod 13 = 12, and 12 divided by 16 modulo 13 is
        // 4 again. The result lands in the pool's first number.
        MontMul(curve->cofactor, BnOne(), curve->order_engine, plain);
    }
    *cofactor = plain->value[0];

    // Each output must be an initialised number with room for its value; `BnCopy` checks no room
    // and zeroes the words above the length.
    BnCopy(curve->p, Locate<BigNum>(p));
    BnCopy(curve->a, Locate<BigNum>(a));
    BnCopy(curve->b, Locate<BigNum>(b));
    BnCopy(curve->gx, Locate<BigNum>(gx));
    BnCopy(curve->gy, Locate<BigNum>(gy));
    BnCopy(curve->order, Locate<BigNum>(order));
    return kOk;
}

// Before a curve is set this is the bound from `EcpInit`, such as 257 for a 256-bit field;
// afterwards it is the order's exact bit length.
Status EcpGetOrderBits(int32_t* bits, const void* state)
{
    *bits = Locate<EcpState>(state)->order_bits;
    return kOk;
}

} // namespace kiv::crypto
