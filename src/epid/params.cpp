// The issuer's parameters and a group's public key, read from their certificates.
#include "epid/params.h"

#include "epid/cubic_curve.h"
#include "epid/objects.h"
#include "epid/prime_curve.h"

#include <initializer_list>

namespace kiv::epid {
namespace {

/// Reads each array as a row of 32-octet values.
void ReadValues(FieldReader& reader, std::initializer_list<std::span<Word>> arrays)
{
    for (const std::span<Word> array : arrays) {
        // An array of 24 words takes three values of 32 octets. Each is converted by itself, and
        // the first one read lands in the lowest words. Array lengths must be multiples of eight
        // words.
        for (size_t at = 0; at < array.size(); at += kFieldWords)
            Epid11OctStrToBnu(reader.Take(kFieldBytes).data(), kFieldBytes, &array[at]);
    }
}

void ReadNumbers(const uint8_t* certificate, Epid11Params& p)
{
    // The calls below follow the certificate's layout and must keep their order. After the header
    // they take 808 octets.
    FieldReader reader(certificate, kParameterCertificateBytes);
    reader.Take(kBlobHeaderBytes);
    ReadValues(reader, {p.p12, p.q12});
    p.h1 = reader.Read<uint32_t>();
    ReadValues(reader, {p.a12, p.b12, std::span(p.coeffs).first(kFq3Words), p.qnr});
    // The certificate holds the three lower coefficients, and the leading 1 is added at word 24.
    // The seven words above it are zero because Epid11CreateParams clears the record first.
    p.coeffs[kFq3Words] = 1;
    // This is one number of 96 octets. Read as three values, its eight-word groups would end up in
    // the reverse order.
    Epid11OctStrToBnu(reader.Take(kFq3Bytes).data(), kFq3Bytes, p.order_g2);
    ReadValues(reader, {p.p3, p.q3});
    p.h3 = reader.Read<uint32_t>();
    ReadValues(reader, {p.a3, p.b3, p.g1x, p.g1y, p.g2x, p.g2y, p.g3x, p.g3y});
}

/// r = value·qnr^power.
void Twist(const Word* value, Word power, Word* r, const Epid11Params& p)
{
    // The arithmetic runs in q12_field, so the curve of G1, whose creation makes that field, has
    // to exist by now.
    Word factor[kFieldWords];
    FqReduceBnu(p.qnr, kFieldWords, factor, p.q12_field);
    FqExpCore(factor, &power, 1, factor, p.q12_field);
    FqReduceBnu(value, kFieldWords, r, p.q12_field);
    FqMulCore(r, factor, r, p.q12_field);
}

bool CreateObjects(Epid11Params& p)
{
    // Each step builds on objects that earlier steps made, so the order is fixed and the first
    // failure ends the work. What was made until then stays in the record for Epid11CreateParams
    // to free.
    p.g1_curve = NewFqCurve(kFieldBits, p.a12, p.b12, p.g1x, p.g1y, p.q12, p.p12, p.h1, &p.q12_field, &p.g1);
    if (!p.g1_curve)
        return false;

    Word a[kFieldWords];
    Word b[kFieldWords];
    // The coefficients of G2 are not in the certificate. They follow from those of G1 as a·qnr²
    // and b·qnr³, the same twist that Untwist in the pairing undoes.
    Twist(p.a12, 2, a, p);
    Twist(p.b12, 3, b, p);
    p.g2_curve = NewFq3Curve(kFieldBits, a, b, p.g2x, p.g2y, p.coeffs, kCubicDegree, p.order_g2, kFq3Words, p.q12_field,
                             &p.cubic_field, &p.g2);
    if (!p.g2_curve)
        return false;
    p.g3_curve = NewFqCurve(kFieldBits, p.a3, p.b3, p.g3x, p.g3y, p.q3, p.p3, p.h3, &p.q3_field, &p.g3);
    if (!p.g3_curve)
        return false;

    // GT must use the same qnr as the twist above, or the untwisted points would not lie on the
    // curve of G1.
    p.gt_field = NewFq6(p.cubic_field, p.qnr, kFieldWords);
    p.pairing = p.gt_field ? NewPairing(p.g1_curve, p.g2_curve, p.gt_field) : nullptr;
    if (!p.pairing)
        return false;
    // These two fields are modulo the group orders, not the coordinate fields, so they serve for
    // arithmetic on exponents.
    p.p12_field = NewFq(p.p12, kFieldBits);
    p.p3_field = NewFq(p.p3, kFieldBits);
    return p.p12_field && p.p3_field;
}

/// Sets a new point from its new coordinates; false when one of the three could not be made.
template <class Field>
bool Assemble(const Element<Field>* x, const Element<Field>* y, Point<Field>* point, Curve<Field>* curve)
{
    // The order of the tests keeps a null element or point from reaching SetPoint.
    return x && y && point && Curves<Field>::SetPoint(x, y, point, curve) == kOk;
}

} // namespace

Status Epid11CreateParams(const uint8_t* certificate, Epid11Params* params)
{
    if (!certificate || !params)
        return kErrNullPointer;
    *params = {};
    // The record was just cleared, so every object not yet made is a null pointer and clean-up can
    // run after a failure at any step. Pointers that the record held before are lost, not freed.
    ReadNumbers(certificate, *params);
    if (CreateObjects(*params))
        return kOk;
    Epid11DeleteParams(params);
    return kErrNoMemory;
}

void Epid11DeleteParams(Epid11Params* params)
{
    if (!params)
        return;
    // Objects go before those they were built on: the pairing and the points first, then the
    // curves, then the extension fields ahead of the prime fields.
    FreeAndClear(params->pairing, params->g1, params->g2, params->g3, params->g1_curve, params->g2_curve,
                 params->g3_curve, params->gt_field, params->cubic_field, params->q12_field, params->q3_field,
                 params->p12_field, params->p3_field);
}

Status Epid11CreateGroupPubKey(const uint8_t* certificate, const Epid11Params* params, Epid11GroupPubKey* key)
{
    if (!certificate || !params || !key)
        return kErrNullPointer;
    *key = {};
    // The values after the group id take 320 octets: four of 32 for h1 and h2, and two of 96 for
    // w.
    FieldReader reader(certificate, kGroupCertificateBytes);
    reader.Take(kBlobHeaderBytes);
    BytesCopy(key->group_id, reader.Take(kGroupIdBytes).data(), kGroupIdBytes);
    ReadValues(reader, {key->h1x, key->h1y, key->h2x, key->h2y, key->wx, key->wy});

    key->h1x_element = NewFqElem(key->h1x, kFieldWords, params->q12_field);
    key->h1y_element = NewFqElem(key->h1y, kFieldWords, params->q12_field);
    key->h2x_element = NewFqElem(key->h2x, kFieldWords, params->q12_field);
    key->h2y_element = NewFqElem(key->h2y, kFieldWords, params->q12_field);
    key->wx_element = NewFq3Elem(params->cubic_field, key->wx, kFq3Words);
    key->wy_element = NewFq3Elem(params->cubic_field, key->wy, kFq3Words);
    // The points are created without coordinates. None of the nine results is tested until
    // Assemble looks at them below.
    key->h1 = NewFqEcPoint(params->g1_curve);
    key->h2 = NewFqEcPoint(params->g1_curve);
    key->w = NewFq3EcPoint(params->g2_curve);
    // The chain stops at the first point that fails. Nothing is freed here, and the pointers stay
    // in the key for Epid11DeleteGroupPubKey.
    const bool made = Assemble(key->h1x_element, key->h1y_element, key->h1, params->g1_curve) &&
                      Assemble(key->h2x_element, key->h2y_element, key->h2, params->g1_curve) &&
                      Assemble(key->wx_element, key->wy_element, key->w, params->g2_curve);
    return made ? kOk : kErrNoMemory;
}

void Epid11DeleteGroupPubKey(Epid11GroupPubKey* key)
{
    if (!key)
        return;
    FreeAndClear(key->h1, key->h2, key->w, key->h1x_element, key->h1y_element, key->h2x_element, key->h2y_element,
                 key->wx_element, key->wy_element);
}

} // namespace kiv::epid
