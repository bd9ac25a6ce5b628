// Element records of the prime field.
#include "epid/prime_element.h"

namespace kiv::epid {

// Unwraps element records and hands their word arrays to the arithmetic of prime_field.h, turning
// its outcome into a status. A record must be laid out here before the other operations can use
// its `value`. Setting reduces its input, so what is stored is below q.
Status FqElemInit(PFElement* element, const Word* words, int length, PrimeField* field)
{
    Elements<PrimeField>::LayOut(element, field);
    return words ? FqSetElem(words, length, element, field) : kOk;
}

Status FqSetElem(const Word* words, int length, PFElement* element, PrimeField* field)
{
    FqReduceBnu(words, length, element->value, field);
    return kOk;
}

Status FqSetElemPow2(int power, PFElement* element, PrimeField* field)
{
    // For n = 8, R is 2^256: a power of 300 sets bit 44, which is bit 12 of word 1, and one
    // encoding then makes 2^44 into 2^300.
    const int n = field->element_length;
    const int bits_of_r = n * kWordBits;
    const int bit = power % bits_of_r;

    Word* const value = element->value;
    BnuSetWord(0, value, n);
    value[bit / kWordBits] = Word{1} << bit % kWordBits;
    // 2^bit may be q or more, while the encoding expects a value below q.
    FqReduceBnu(value, n, value, field);
    // Encoding multiplies by R, so that no power needs more room than an element.
    for (int i = 0; i < power / bits_of_r; ++i)
        FqEncodeCore(value, value, field);
    return kOk;
}

Status FqEncode(const PFElement* a, PFElement* r, PrimeField* field)
{
    FqEncodeCore(a->value, r->value, field);
    return kOk;
}

Status FqDecode(const PFElement* a, PFElement* r, PrimeField* field)
{
    FqDecodeCore(a->value, r->value, field);
    return kOk;
}

Status FqExp(const PFElement* a, const PFElement* exponent, PFElement* r, PrimeField* field)
{
    FqExpCore(a->value, exponent->value, field->element_length, r->value, field);
    return kOk;
}

Status FqSqrt(const PFElement* a, PFElement* r, PrimeField* field)
{
    return FqSqrtCore(a->value, r->value, field) ? kOk : kNonResidue;
}

} // namespace kiv::epid
