// The reduced Tate pairing: Miller's loop and the final exponentiation.
#include "epid/pairing.h"

#include "epid/cubic_curve.h"
#include "epid/cubic_field.h"
#include "epid/prime_curve.h"
#include "epid/quadratic_field.h"

namespace kiv::epid {
namespace {

/// Walks T from P to (p − 1)·P and multiplies up the lines met on the way, evaluated at (x, y). Their denominators lie
/// in GF(q) and are gathered apart. Vertical lines are left out: the final exponentiation would make them 1.
class MillerLoop {
public:
    // Members are initialised in the order of their declaration, so curve_ and gt_ must stay
    // declared ahead of the members built from them. Of the six values, 0 to 4 are working space
    // for one step and 5 holds the running denominator.
    MillerLoop(const PFECPoint* p, const Word* x, const Word* y, Word* f, const TatePairing* pairing)
        : curve_(pairing->g1),
          gt_(pairing->gt),
          fq_(curve_->field),
          p_(p),
          x_(x),
          y_(y),
          f_(f),
          t_(curve_),
          values_(curve_, 6),
          line_(gt_, 2)
    {
    }

    void Run()
    {
        FqEcPointCopy(p_, &t_, curve_);
        Arithmetic<QuadFieldExt>::SetOne(f_, gt_);
        fq_.Copy(curve_->field->mont_one, Denominator());
        // T = P already accounts for the order's top bit. For p = 13, binary 1101, the loop takes
        // bits 2, 1 and 0: T goes to 2P and 3P, then 6P, then 12P = (p − 1)·P.
        for (int bit = curve_->order_bits - 2; bit >= 0; --bit) {
            // f and its denominator form one fraction, so both are squared before the next line is
            // multiplied in.
            Fq6MulCore(f_, f_, f_, gt_);
            fq_.Square(Denominator(), Denominator());
            TakeTangent();
            // The last chord, to p·P, is vertical.
            if (bit != 0 && BnuTestBit(curve_->order, bit, curve_->order_bits))
                TakeChord();
        }
        // Gathering the denominators leaves a single inversion for the whole loop. It needs every
        // run to be nonzero, which holds for a P of odd prime order p: no multiple met on the way
        // has a vertical tangent, and no chord is taken at T = ±P.
        fq_.Inv(Denominator(), Denominator());
        Fq6MulFq3Core(f_, Denominator(), f_, gt_);
    }

private:
    Word* Denominator() const { return values_[5]; }

    /// Multiplies f by the line (y·run − x·rise + offset)/run.
    void TakeLine(const Word* run, const Word* rise, const Word* offset)
    {
        // x and y lie in GF(q⁶), while run, rise and offset lie in GF(q). Hence the two products
        // scale by a GF(q) value, and the offset touches just the constant coefficient.
        Fq6MulFq3Core(y_, run, line_[0], gt_);
        Fq6MulFq3Core(x_, rise, line_[1], gt_);
        Fq6SubCore(line_[0], line_[1], line_[0], gt_);
        PairingAddFqToCoeff0(line_[0], offset, line_[0], gt_);
        Fq6MulCore(f_, line_[0], f_, gt_);
        fq_.Mul(Denominator(), run, Denominator());
    }

    /// The tangent at T; then T = 2T.
    void TakeTangent()
    {
        Word* const run = values_[0];
        Word* const rise = values_[1];
        Word* const offset = values_[2];
        Word* const zz = values_[3];
        Word* const term = values_[4];

        // M = 3X² + a·Z⁴
        fq_.Square(t_.Z(), zz);
        fq_.Square(t_.X(), term);
        fq_.Thrice(term, rise);
        fq_.Square(zz, term);
        fq_.Mul(term, curve_->a, term);
        fq_.Add(rise, term, rise);

        // offset = M·X − 2Y², rise = M·Z², run = Z'·Z²
        fq_.Mul(rise, t_.X(), offset);
        fq_.Square(t_.Y(), term);
        fq_.Twice(term, term);
        fq_.Sub(offset, term, offset);
        // rise held the bare M until here, because the offset above needs it without the factor
        // Z².
        fq_.Mul(rise, zz, rise);
        // Doubling overwrites T, so everything taken from the old X, Y and Z must be computed by
        // now. zz still holds the old Z², whereas run below needs the new Z.
        FqEcPointDouble(&t_, &t_, curve_);
        fq_.Mul(t_.Z(), zz, run);
        TakeLine(run, rise, offset);
    }

    /// The chord through T and P; then T = T + P.
    void TakeChord()
    {
        // The formulas use P's X and Y as its affine coordinates, so P must have Z = 1.
        // PairingCompute normalises it for this reason.
        Word* const run = values_[0];
        Word* const rise = values_[1];
        Word* const offset = values_[2];
        Word* const term = values_[3];

        // rise = Py·Z³ − Y, run = (Px·Z² − X)·Z, offset = Px·rise − Py·run
        fq_.Square(t_.Z(), term);
        fq_.Mul(term, t_.Z(), term);
        fq_.Mul(p_->Y(), term, rise);
        fq_.Sub(rise, t_.Y(), rise);
        fq_.Mul(p_->X(), term, run);
        fq_.Mul(t_.X(), t_.Z(), term);
        fq_.Sub(run, term, run);
        // This offset makes the line vanish at P: Py·run − Px·rise + offset = 0.
        fq_.Mul(p_->X(), rise, offset);
        fq_.Mul(p_->Y(), run, term);
        fq_.Sub(offset, term, offset);
        // T's old coordinates have all been used by now, and the line is complete in the scratch
        // values, so T may be replaced before TakeLine.
        FqEcPointAdd(p_, &t_, &t_, curve_);
        TakeLine(run, rise, offset);
    }

    ECPField* curve_;
    QuadFieldExt* gt_;
    Calculator<PrimeField> fq_;
    // The inputs are held by pointer and read at every step, so they must outlive Run, and f must
    // not share storage with x or y.
    const PFECPoint* p_;
    const Word* x_;
    const Word* y_;
    Word* f_;
    ScratchPoint<PrimeField> t_;
    ScratchValues<PrimeField> values_;
    Scratch<QuadFieldExt> line_;
};

/// a0 − a1·y, which is a^(q³).
void Conjugate(const Word* a, Word* r, QuadFieldExt* gt)
{
    // Since y² is a non-residue, raising y to the power q³ gives −y, and the GF(q³) half without y
    // stays as it is. r may be a itself, as FinalExponentiation relies on.
    const int half = gt->ground->element_length;
    Fq3CopyData(a, r, gt->ground);
    Fq3NegCore(a + half, r + half, gt->ground);
}

/// f = f^((q⁶ − 1)/p), as f^((q³ − 1)(q + 1)) by the Frobenius map and the rest by squaring and multiplying.
void FinalExponentiation(Word* f, TatePairing* pairing)
{
    QuadFieldExt* const gt = pairing->gt;
    const int half = gt->ground->element_length;
    const Scratch scratch(gt, 2);
    Word* const above = scratch[0];
    Word* const below = scratch[1];

    // above = f^(q⁴), below = f^(q + 1)
    PairingFrobenius(f, above, pairing);
    // Taking the halves separately leaves out the sign of y^q = −y. The result is therefore the
    // conjugate of f^q, which is f^(q⁴), and conjugating it once more gives f^q.
    PairingFrobenius(f + half, above + half, pairing);
    Conjugate(above, below, gt);
    Fq6MulCore(below, f, below, gt);

    // f = f^(q³)·f^(q⁴) / f^(q + 1)
    Conjugate(f, f, gt);
    // f has been overwritten by its conjugate, so f^(q + 1) had to be formed earlier. The
    // exponents add up as (q³ − 1)(q + 1) = q³ + q⁴ − q − 1.
    Fq6MulCore(above, f, f, gt);
    Fq6InvCore(below, below, gt);
    Fq6MulCore(below, f, f, gt);
    // What remains is (q² − q + 1)/p. For q = 5 and p = 7 the parts are 124·6·3 = 2232 = (5⁶ −
    // 1)/7.
    Fq6ExpCore(f, pairing->exponent, pairing->exponent_length, f, gt);
}

bool ComputeExponent(TatePairing* pairing)
{
    const ECPField* const g1 = pairing->g1;
    // An order of zero must be turned away before the division below.
    if (Epid11BnuBitLength(g1->order, g1->OrderLength()) == 0)
        return false;
    const Word* const q = g1->field->modulus;
    const int n = g1->field->element_length;
    const Scratch scratch(g1->field, 3);
    Word* const q_less_one = scratch[0];
    // t takes the second and third scratch values together, because the product needs 2n words.
    Word* const t = scratch[1];

    BnuDecrease(q, q_less_one, n, 1);
    BnuMulSchool(q, n, q_less_one, n, t);
    // q·(q − 1) + 1 is still below q², so the increase cannot carry out of the 2n words.
    BnuIncrease(t, t, 2 * n, 1);
    int remainder_length = 0;
    // The remainder replaces the dividend in t. With q = 5 the dividend is 21: an order of 7 gives
    // the exponent 3 and remainder 0, while an order of 5 leaves 1 and is refused.
    BnuDivRem(t, 2 * n, g1->order, g1->OrderLength(), pairing->exponent, &pairing->exponent_length, &remainder_length);
    return BnuEqualsWord(t, remainder_length, 0);
}

void ComputeFrobeniusConstants(TatePairing* pairing)
{
    FiniteField* const field = pairing->g2->field;
    const int length = field->element_length;
    const Scratch root(field, 1);
    Arithmetic<FiniteField>::SetOne(root[0], field);
    // One times x is x itself, which the next step raises to the power q.
    Extension<FiniteField>::MulByX(root[0], field);
    Fq3ExpCore(root[0], field->ground->modulus, field->ground->modulus_length, root[0], field);

    Word* const constants = pairing->frobenius;
    Arithmetic<FiniteField>::SetOne(constants, field);
    // Entry i is x^(i·q), made from the entry before it, so the first must be 1. PairingFrobenius
    // multiplies coefficient i by entry i.
    for (int i = 1; i < field->Degree(); ++i)
        Fq3MulCore(root[0], constants + (i - 1) * length, constants + i * length, field);
}

/// Carries a finite point of G2 to the curve over GF(q⁶): (x, y) becomes (x/qnr, (y/qnr²)·√qnr).
void Untwist(const PFXECPoint* q, Word* x, Word* y, TatePairing* pairing)
{
    // The twist satisfies y² = x³ + a·qnr²·x + b·qnr³. Dividing by qnr³ shows that the new pair
    // lies on the curve of G1. A point at infinity has no affine form and must be kept out by the
    // caller.
    QuadFieldExt* const gt = pairing->gt;
    FiniteField* const cubic = gt->ground;
    ScratchPoint affine(pairing->g2);
    Points<FiniteField>::Normalize(q, &affine, pairing->g2);

    const Calculator fq(cubic->ground);
    const Scratch factor(cubic->ground, 1);
    // The modulus y² − qnr has −qnr as its constant coefficient, so the sign is turned first.
    fq.Neg(gt->modulus, factor[0]);
    fq.Inv(factor[0], factor[0]);
    Fq3MulFqCore(affine.X(), factor[0], x, cubic);
    Fq3SetZeroCore(x + cubic->element_length, cubic);
    fq.Square(factor[0], factor[0]);
    // x lies wholly in the half without √qnr and y wholly in the other, so each needs its opposite
    // half cleared.
    Fq3SetZeroCore(y, cubic);
    Fq3MulFqCore(affine.Y(), factor[0], y + cubic->element_length, cubic);
}

} // namespace

// With eight-word values this makes room for 16 words of exponent and three constants of 24 words,
// 88 in all. PairingInit lays them out in that order behind the record.
Status PairingGetSize(const ECPField* g1, const ECFField* g2, int* size)
{
    *size = SizeWithWords<TatePairing>(2 * g1->field->element_length + g2->field->Degree() * g2->field->element_length);
    return kOk;
}

Status PairingInit(TatePairing* pairing, ECPField* g1, ECFField* g2, QuadFieldExt* gt)
{
    Word* const exponent = WordsAfter(pairing);
    const int room = 2 * g1->field->element_length;
    *pairing = {TatePairing::kId, g1, g2, gt, 0, exponent, exponent + room, {}};
    BnuFill(0, exponent, room);
    // The record must be filled in first, because the helpers take the groups and the places for
    // their results from it.
    if (!ComputeExponent(pairing))
        return kErrBadArgument;
    ComputeFrobeniusConstants(pairing);
    return kOk;
}

Status PairingGet(const TatePairing* pairing, ECPField** g1, ECFField** g2, QuadFieldExt** gt)
{
    Report(g1, pairing->g1);
    Report(g2, pairing->g2);
    Report(gt, pairing->gt);
    return kOk;
}

void PairingFrobenius(const Word* a, Word* r, TatePairing* pairing)
{
    FiniteField* const field = pairing->g2->field;
    const Scratch scratch(field, 2);
    Word* const sum = scratch[0];
    Word* const term = scratch[1];

    Fq3SetZeroCore(sum, field);
    // A coefficient in GF(q) is its own q-th power, so (Σ aᵢ·xⁱ)^q is Σ aᵢ·x^(i·q). The sum is
    // built in scratch, which lets r be a.
    for (int i = 0; i < field->Degree(); ++i) {
        Fq3MulFqCore(pairing->frobenius + i * field->element_length, a + i * field->ground->element_length, term,
                     field);
        Fq3AddCore(sum, term, sum, field);
    }
    Fq3CopyData(sum, r, field);
}

void PairingComputeCore(const PFECPoint* p, const Word* x, const Word* y, Word* r, TatePairing* pairing)
{
    // r is written by the last step alone, so it may share storage with x or y.
    const Scratch f(pairing->gt, 1);
    MillerLoop(p, x, y, f[0], pairing).Run();
    FinalExponentiation(f[0], pairing);
    Fq6Decode(f[0], r, pairing->gt);
}

Status PairingCompute(const PFECPoint* p, const PFXECPoint* q, PFXQElement* r, TatePairing* pairing)
{
    // Neither normalising nor untwisting works for infinity, so it is answered here. The 1 is
    // plain, like the decoded result of the other path.
    if (FqEcIsInfinity(p, pairing->g1) || Fq3EcIsInfinity(q, pairing->g2)) {
        BnuSetWord(1, r->value, pairing->gt->element_length);
        return kOk;
    }
    ScratchPoint affine(pairing->g1);
    Points<PrimeField>::Normalize(p, &affine, pairing->g1);
    const Scratch untwisted(pairing->gt, 2);
    Untwist(q, untwisted[0], untwisted[1], pairing);
    PairingComputeCore(&affine, untwisted[0], untwisted[1], r->value, pairing);
    return kOk;
}

} // namespace kiv::epid
