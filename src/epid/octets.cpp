// Elements and points as big-endian octet strings.
#include "epid/octets.h"

#include "epid/cubic_curve.h"
#include "epid/objects.h"
#include "epid/prime_curve.h"
#include "epid/prime_element.h"
#include "epid/quadratic_field.h"

namespace kiv::epid {
namespace {

/// Writes the `values` prime-field values of an extension's element.
template <class Field>
Status WriteValues(const Element<Field>* element, int values, uint8_t* octets, int count, const Field* field)
{
    // Both sizes are tested before anything is written, so a mismatch leaves the octets as they
    // were. For GF(q³) that means 96 octets and 24 words.
    if (count != values * kFieldBytes || field->element_length != values * kFieldWords)
        return kErrSize;
    // The status can be dropped: eight words are exactly 32 octets, so no value is too large.
    // Big-endian order holds within a value, while the values themselves go out lowest index
    // first.
    for (int i = 0; i < values; ++i)
        Epid11BnuToOctStr(element->value + i * kFieldWords, octets + i * kFieldBytes, kFieldBytes);
    return kOk;
}

template <class Field, class WriteElement>
Status WritePoint(const Point<Field>* point, uint8_t* octets, int count, Curve<Field>* curve, WriteElement write)
{
    // Infinity has no affine coordinates to write. Zeros are the form that ReadUncheckedPoint
    // turns back into infinity.
    if (!point->IsFinite()) {
        BytesFill(octets, 0, count);
        return kOk;
    }
    const auto x = WorkingElement(nullptr, 0, curve->field);
    const auto y = WorkingElement(nullptr, 0, curve->field);
    if (!x || !y)
        return kErrElementAllocation;
    Curves<Field>::GetPoint(point, x.get(), y.get(), curve);
    // 64 octets give x the octets 0 to 31 and y the octets 32 to 63. If y fails, x has already
    // been written.
    const int half = count / 2;
    const Status status = write(x.get(), octets, half, curve->field);
    return status == kOk ? write(y.get(), octets + half, count - half, curve->field) : status;
}

} // namespace

Status Epid11OctStrToBnu(const uint8_t* octets, int count, Word* words)
{
    // A count of zero stores nothing, so the words keep whatever the caller put there.
    if (count > 0)
        OctStrToWords(words, octets, count);
    return kOk;
}

Status Epid11BnuToOctStr(const Word* words, uint8_t* octets, int count)
{
    // 32 octets give 31/4 + 1 = 8 words, and 33 give 9. Zero needs its own case, because the
    // formula would still yield one word for it.
    return count > 0 ? BnuToOctStrChecked(words, (count - 1) / kWordBytes + 1, octets, count) : kOk;
}

Status Epid11WriteFqElem(const PFElement* element, uint8_t* octets, int count, const PrimeField* field)
{
    return BnuToOctStrChecked(element->value, field->element_length, octets, count);
}

Status Epid11ReadFqElem(const uint8_t* octets, int count, PFElement* element, PrimeField* field)
{
    // This bound protects the array below: 33 octets would fill a ninth word.
    if (count > kFieldBytes)
        return kErrSize;
    // A short string fills the low words alone, 20 octets just five of them, yet all eight are
    // passed on. The rest must therefore be zero.
    Word words[kFieldWords] = {};
    Epid11OctStrToBnu(octets, count, words);
    return FqSetElem(words, kFieldWords, element, field);
}

Status Epid11WriteFq3Elem(const PFXElement* element, uint8_t* octets, int count, const FiniteField* field)
{
    return WriteValues(element, kCubicDegree, octets, count, field);
}

Status Epid11WriteGtElem(const PFXQElement* element, uint8_t* octets, int count, const QuadFieldExt* field)
{
    return WriteValues(element, 2 * kCubicDegree, octets, count, field);
}

Status Epid11ReadGtElem(const uint8_t* octets, int count, PFXQElement* element, QuadFieldExt* field)
{
    // The exact size matters because six values of eight words must fill the whole array, which
    // starts out unset.
    if (count != kGtBytes || field->element_length != kGtWords)
        return kErrSize;
    Word words[kGtWords];
    for (int i = 0; i < 2 * kCubicDegree; ++i)
        Epid11OctStrToBnu(octets + i * kFieldBytes, kFieldBytes, words + i * kFieldWords);
    return Fq6SetElem(words, kGtWords, element, field);
}

Status Epid11WriteG1Point(const PFECPoint* point, uint8_t* octets, int count, ECPField* curve)
{
    return WritePoint(point, octets, count, curve, Epid11WriteFqElem);
}

Status ReadUncheckedPoint(const uint8_t* octets, int count, PFECPoint* point, ECPField* curve)
{
    // This must come before the coordinates are read, since zeros stand for infinity and not for
    // the point (0, 0). An empty string also counts as all zeros.
    if (std::all_of(octets, octets + count, [](uint8_t octet) { return octet == 0; }))
        return FqEcSetPointInfinity(point, curve);

    const auto x = WorkingElement(nullptr, 0, curve->field);
    const auto y = WorkingElement(nullptr, 0, curve->field);
    if (!x || !y)
        return kErrElementAllocation;
    const int half = count / 2;
    if (Epid11ReadFqElem(octets, half, x.get(), curve->field) != kOk ||
        Epid11ReadFqElem(octets + half, half, y.get(), curve->field) != kOk)
        return kErrSize;
    return FqEcSetPoint(x.get(), y.get(), point, curve);
}

Status Epid11ReadG1Point(const uint8_t* octets, int count, PFECPoint* point, ECPField* curve)
{
    const Status status = ReadUncheckedPoint(octets, count, point, curve);
    // Infinity has to be let through first, because IsInGroup is false for it. The point is
    // already stored when kErrNotInGroup is returned.
    return status == kOk && point->IsFinite() && !IsInGroup(point, curve) ? kErrNotInGroup : status;
}

Status Epid11WriteG2Point(const PFXECPoint* point, uint8_t* octets, int count, ECFField* curve)
{
    CheckResult verdict{};
    Fq3EcVerifyPoint(point, &verdict, curve);
    if (verdict != CheckResult::Valid && verdict != CheckResult::AtInfinity)
        return kErrInvalidPoint;
    return WritePoint(point, octets, count, curve, Epid11WriteFq3Elem);
}

Status WriteCertifiedG2Point(PFXECPoint* point, uint8_t* octets, int count, ECFField* curve)
{
    // The mark lives in the point's flags. Points::Copy carries it along, while SetAffine, Double
    // and Add overwrite the flags and so drop it with the old value.
    if ((point->flags & kPointChecked) != 0)
        return WritePoint(point, octets, count, curve, Epid11WriteFq3Elem);
    const Status status = Epid11WriteG2Point(point, octets, count, curve);
    // Infinity stays unmarked and goes through the check again each time.
    if (status == kOk && point->IsFinite())
        point->flags |= kPointChecked;
    return status;
}

bool IsInGroup(const PFECPoint* point, ECPField* curve)
{
    CheckResult verdict{};
    FqEcVerifyPoint(point, &verdict, curve);
    return verdict == CheckResult::Valid;
}

} // namespace kiv::epid
