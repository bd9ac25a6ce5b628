// One face for the arithmetic of all three fields on bare word arrays, so that formulas above them are written once.
#pragma once

#include "epid/prime_field.h"

namespace kiv::epid {

// Each field multiplies and inverts in a way of its own.

/// a·b·R⁻¹ modulo the field's polynomial. It is cheapest with the operand of lower degree as `b`.
void Fq3MulCore(const Word* a, const Word* b, Word* r, FiniteField* field);
void Fq6MulCore(const Word* a, const Word* b, Word* r, QuadFieldExt* field);

/// The inverse of an encoded value. One that has none gives false, and leaves `r` untouched.
bool Fq3InvCore(const Word* a, Word* r, FiniteField* field);
/// The inverse of an encoded value; that of zero is zero.
void Fq6InvCore(const Word* a, Word* r, QuadFieldExt* field);

/// Operands are arrays of the field's element length.
template <class Field>
struct Arithmetic {
    static void Copy(const Word* a, Word* r, const Field* field) { BnuCopy(a, r, field->element_length); }
    static void SetZero(Word* r, const Field* field) { BnuSetWord(0, r, field->element_length); }
    static bool IsZero(const Word* a, const Field* field) { return BnuEqualsWord(a, field->element_length, 0); }

    /// 1, 0 or −1, as the arrays compare as numbers.
    static int Compare(const Word* a, const Word* b, const Field* field) { return BnuCmp(a, b, field->element_length); }
    static bool IsEqual(const Word* a, const Word* b, const Field* field) { return Compare(a, b, field) == 0; }

    /// The encoded 1.
    static void SetOne(Word* r, Field* field)
    {
        const PrimeField* prime = PrimeOf(field);
        BnuCopyPad(prime->mont_one, prime->element_length, r, field->element_length);
    }

    static void Add(const Word* a, const Word* b, Word* r, Field* field)
    {
        ForEachResidue(field, [=](int at, PrimeField* prime) { FqAddCore(a + at, b + at, r + at, prime); });
    }

    static void Sub(const Word* a, const Word* b, Word* r, Field* field)
    {
        ForEachResidue(field, [=](int at, PrimeField* prime) { FqSubCore(a + at, b + at, r + at, prime); });
    }

    static void Neg(const Word* a, Word* r, Field* field) { Map<FqNegCore>(a, r, field); }
    static void Halve(const Word* a, Word* r, Field* field) { Map<FqHalve>(a, r, field); }
    static void Encode(const Word* a, Word* r, Field* field) { Map<FqEncodeCore>(a, r, field); }
    static void Decode(const Word* a, Word* r, Field* field) { Map<FqDecodeCore>(a, r, field); }

    /// a + g, for a value g of the prime field.
    static void AddPrime(const Word* a, const Word* g, Word* r, Field* field)
    {
        Copy(a, r, field);
        FqAddCore(r, g, r, PrimeOf(field));
    }

    /// a − g, for a value g of the prime field.
    static void SubPrime(const Word* a, const Word* g, Word* r, Field* field)
    {
        Copy(a, r, field);
        FqSubCore(r, g, r, PrimeOf(field));
    }

    /// a·g·R⁻¹, for a value g of the prime field that lies outside `r`.
    static void MulPrime(const Word* a, const Word* g, Word* r, Field* field)
    {
        ForEachResidue(field, [=](int at, PrimeField* prime) { FqMontMul(a + at, g, r + at, prime); });
    }

    /// a·b·R⁻¹.
    static void Mul(const Word* a, const Word* b, Word* r, Field* field)
    {
        if constexpr (std::is_same_v<Field, PrimeField>)
            FqMontMul(a, b, r, field);
        else if constexpr (std::is_same_v<Field, FiniteField>)
            Fq3MulCore(a, b, r, field);
        else
            Fq6MulCore(a, b, r, field);
    }

    /// The inverse of an encoded value. A value that has none gives zero.
    static void Inv(const Word* a, Word* r, Field* field)
    {
        if constexpr (std::is_same_v<Field, PrimeField>)
            FqInvMont(a, r, field);
        else if constexpr (std::is_same_v<Field, QuadFieldExt>)
            Fq6InvCore(a, r, field);
        else if (!Fq3InvCore(a, r, field))
            SetZero(r, field);
    }

    static void Random(Word* r, Field* field, RandomFunction random, void* parameter)
    {
        ForEachResidue(field, [=](int at, PrimeField* prime) { FqRandomCore(r + at, prime, random, parameter); });
    }

private:
    /// Calls `operation` with the offset of each prime-field value within an element.
    template <class Operation>
    static void ForEachResidue(Field* field, Operation operation)
    {
        PrimeField* const prime = PrimeOf(field);
        for (int at = 0; at < field->element_length; at += prime->element_length)
            operation(at, prime);
    }

    template <auto Operation>
    static void Map(const Word* a, Word* r, Field* field)
    {
        ForEachResidue(field, [=](int at, PrimeField* prime) { Operation(a + at, r + at, prime); });
    }
};

/// `Arithmetic` bound to one field, for formulas of many steps. The result comes last, as everywhere.
template <class Field>
class Calculator {
public:
    explicit Calculator(Field* field) : field_(field) {}

    void Copy(const Word* a, Word* r) const { Arithmetic<Field>::Copy(a, r, field_); }
    void Add(const Word* a, const Word* b, Word* r) const { Arithmetic<Field>::Add(a, b, r, field_); }
    void Sub(const Word* a, const Word* b, Word* r) const { Arithmetic<Field>::Sub(a, b, r, field_); }
    void Neg(const Word* a, Word* r) const { Arithmetic<Field>::Neg(a, r, field_); }
    void Halve(const Word* a, Word* r) const { Arithmetic<Field>::Halve(a, r, field_); }
    void Mul(const Word* a, const Word* b, Word* r) const { Arithmetic<Field>::Mul(a, b, r, field_); }
    void Inv(const Word* a, Word* r) const { Arithmetic<Field>::Inv(a, r, field_); }
    void Square(const Word* a, Word* r) const { Mul(a, a, r); }
    void Twice(const Word* a, Word* r) const { Add(a, a, r); }
    bool IsZero(const Word* a) const { return Arithmetic<Field>::IsZero(a, field_); }
    bool IsEqual(const Word* a, const Word* b) const { return Arithmetic<Field>::IsEqual(a, b, field_); }

    /// `r` must not be `a`.
    void Thrice(const Word* a, Word* r) const
    {
        Twice(a, r);
        Add(r, a, r);
    }

private:
    Field* field_;
};

} // namespace kiv::epid
