// The seven sets of point methods: the formulas over Montgomery residues, and over each special prime.
#include "crypto/method_sets.h"

#include "crypto/fixed_prime.h"
#include "crypto/point_formulas.h"

namespace kiv::crypto {
namespace {

// Supplies the field arithmetic from which the point formulas are built, once for each kind of
// prime, and publishes the results as constant tables. The first field works on Montgomery
// residues through the curve's engine and suits any odd prime; the second works on plain numbers,
// with arithmetic inherited for one fixed prime. A coordinate enters through `Encode`, is worked
// on in that form and leaves through `Decode`. The curve and its modulus must be set before a
// field object is made.
class MontgomeryField {
public:
    explicit MontgomeryField(const EcpState* curve)
        : curve_(curve), engine_(curve->field_engine), prime_(engine_->modulus->value), words_(engine_->length)
    {
    }

    const BigNum* A() const { return curve_->a_encoded; }
    const BigNum* B() const { return curve_->b_encoded; }

    void Encode(const BigNum* plain, BigNum* r) const
    {
        MontForm(plain, engine_, r);
        BnPad(r, words_);
    }

    // Multiplying by a plain one strips the factor R: x·R·1·R⁻¹ = x.
    void Decode(const BigNum* a, BigNum* plain) const { MontMul(a, BnOne(), engine_, plain); }
    void Mul(const BigNum* a, const BigNum* b, BigNum* r) const { MontMul(a, b, engine_, r); }
    void Sqr(const BigNum* a, BigNum* r) const { MontMul(a, a, engine_, r); }

    void Add(const BigNum* a, const BigNum* b, BigNum* r) const
    {
        Word carry;
        BnuAddWordsCore(a->value, b->value, r->value, words_, &carry);
        // The sum is below 2p, so one subtraction is enough. With 4-bit words and p = 13, 9 + 9 is
        // stored as 2 with a carry; 2 - 13 wraps to 5, which is 18 - 13.
        if (carry != 0 || BnuCmp(r->value, prime_, words_) >= 0)
            BnuSubWordsCore(r->value, prime_, r->value, words_, &carry);
        BnAdoptWords(r, words_);
    }

    void Sub(const BigNum* a, const BigNum* b, BigNum* r) const
    {
        Word borrow;
        BnuSubWordsCore(a->value, b->value, r->value, words_, &borrow);
        if (borrow != 0)
            BnuAddWordsCore(r->value, prime_, r->value, words_, &borrow);
        BnAdoptWords(r, words_);
    }

    void Halve(const BigNum* a, BigNum* r) const
    {
        Word carry = 0;
        BnCopy(a, r);
        // An odd number is made even by adding the odd prime, which leaves its residue alone. The
        // carry is the sum's top bit and returns after the shift: for p = 13 in 4 bits, 5 + 13 =
        // 18 is halved to 9.
        if (BnIsOdd(r))
            BnuAddWordsCore(r->value, prime_, r->value, words_, &carry);
        BnuShiftRight(r->value, r->value, words_, 1);
        r->value[words_ - 1] |= carry << (kWordBits - 1);
        BnAdoptWords(r, words_);
    }

private:
    const EcpState* curve_;
    // Must stay declared before `prime_` and `words_`, which are initialised from it.
    MontEngine* engine_;
    const Word* prime_;
    int32_t words_;
};

template <const WordConstant& Prime>
class PlainField : public FixedPrime<Prime> {
public:
    explicit PlainField(const EcpState* curve) : curve_(curve) {}

    const BigNum* A() const { return curve_->a; }
    const BigNum* B() const { return curve_->b; }

    static void Encode(const BigNum* plain, BigNum* r)
    {
        BnCopy(plain, r);
        // Only the magnitude counts, and it is not reduced here.
        r->sign = Sign::Positive;
    }

    static void Decode(const BigNum* a, BigNum* plain) { BnCopy(a, plain); }

private:
    const EcpState* curve_;
};

} // namespace

// These have external linkage only because the header declares them `extern` first; a `constexpr`
// variable is otherwise local to its source.
constexpr EcpMethods kEcpGenMethods = PointFormulas<MontgomeryField>::kMethods;
constexpr EcpMethods kEcpP128Methods = PointFormulas<PlainField<kP128>>::kMethods;
constexpr EcpMethods kEcpP192Methods = PointFormulas<PlainField<kP192>>::kMethods;
constexpr EcpMethods kEcpP224Methods = PointFormulas<PlainField<kP224>>::kMethods;
constexpr EcpMethods kEcpP256Methods = PointFormulas<PlainField<kP256>>::kMethods;
constexpr EcpMethods kEcpP384Methods = PointFormulas<PlainField<kP384>>::kMethods;
constexpr EcpMethods kEcpP521Methods = PointFormulas<PlainField<kP521>>::kMethods;

const EcpMethods* EcpGenGetMethods()
{
    return &kEcpGenMethods;
}

const EcpMethods* EcpP128GetMethods()
{
    return &kEcpP128Methods;
}

const EcpMethods* EcpP192GetMethods()
{
    return &kEcpP192Methods;
}

const EcpMethods* EcpP224GetMethods()
{
    return &kEcpP224Methods;
}

const EcpMethods* EcpP256GetMethods()
{
    return &kEcpP256Methods;
}

const EcpMethods* EcpP384GetMethods()
{
    return &kEcpP384Methods;
}

const EcpMethods* EcpP521GetMethods()
{
    return &kEcpP521Methods;
}

} // namespace kiv::crypto
