// Products of several powers in one pass over the exponents, in a curve's group and in GT.
#include "epid/multi_exp.h"

#include "epid/objects.h"
#include "epid/prime_curve.h"
#include "epid/quadratic_field.h"

namespace kiv::epid {
namespace {

// Computes a product of up to four powers with one shared run of doublings. MultiExp is written
// once against a small group interface, which CurveGroup implements with point addition and
// TargetGroup with multiplication in GT. It first tabulates the combinations of the bases, then
// walks the exponents from the top bit down, and Epid11MultiExpIndex picks the table entry for
// each position.
struct CurveGroup {
    using Member = PFECPoint;

    Member* NewIdentity() const { return NewFqEcPoint(curve); }
    void Copy(const Member* a, Member* r) const { FqEcCpyPoint(a, r, curve); }
    void Combine(const Member* a, const Member* b, Member* r) const { FqEcAddPoint(a, b, r, curve); }

    ECPField* curve;
};

struct TargetGroup {
    using Member = PFXQElement;

    Member* NewIdentity() const
    {
        const Word one = 1;
        return NewFq6Elem(&one, 1, field);
    }
    void Copy(const Member* a, Member* r) const { Fq6CpyElem(a, r, field); }
    void Combine(const Member* a, const Member* b, Member* r) const { Fq6Mul(a, b, r, field); }

    QuadFieldExt* field;
};

template <class Group, class Member = typename Group::Member>
Status MultiExp(const Group& group, const Factors<Member>& factors, Member* r)
{
    // Entry i combines the bases whose bits are set in i.
    std::array<Owned<Member>, 1 << kMostFactors> table;
    table[0].reset(group.NewIdentity());
    if (!table[0])
        return kErrUnspecified;

    std::array<ExponentBits, kMostFactors> exponents;
    int used = 0;
    int longest = 0;
    for (const Factor<Member>& factor : factors) {
        if (!factor.base || !factor.exponent)
            continue;
        // The new base doubles the table. For the third one used, entries 4 to 7 become that base
        // combined with entries 0 to 3. A skipped factor takes up no bit.
        const int filled = 1 << used;
        for (int i = 0; i < filled; ++i) {
            table[filled + i].reset(group.NewIdentity());
            if (!table[filled + i])
                return kErrUnspecified;
            group.Combine(factor.base, table[i].get(), table[filled + i].get());
        }
        exponents[used] = {factor.exponent, Epid11BnuBitLength(factor.exponent, factor.length)};
        longest = std::max(longest, exponents[used++].count);
    }

    // `r` is first written here, when the bases are no longer read, so it may be one of them. With
    // exponents 5 and 3 for A and B it becomes A, then 2A + B, then 5A + 3B. If all exponents are
    // zero, the identity remains.
    group.Copy(table[longest > 0 ? Epid11MultiExpIndex(exponents, longest - 1) : 0].get(), r);
    for (int position = longest - 2; position >= 0; --position) {
        group.Combine(r, r, r);
        if (const int index = Epid11MultiExpIndex(exponents, position); index != 0)
            group.Combine(r, table[index].get(), r);
    }
    return kOk;
}

} // namespace

int Epid11MultiExpIndex(std::span<const ExponentBits> exponents, int position)
{
    int index = 0;
    for (size_t j = 0; j < exponents.size(); ++j) {
        // The count makes a shorter exponent, or an unused slot with count 0, read as zero at high
        // positions.
        if (BnuTestBit(exponents[j].words, position, exponents[j].count))
            index |= 1 << j;
    }
    return index;
}

Status Epid11MultiExpEc(ECPField* curve, const Factors<PFECPoint>& factors, PFECPoint* r)
{
    return MultiExp(CurveGroup{curve}, factors, r);
}

Status Epid11MultiExpGt(QuadFieldExt* field, const Factors<PFXQElement>& factors, PFXQElement* r)
{
    return MultiExp(TargetGroup{field}, factors, r);
}

} // namespace kiv::epid
