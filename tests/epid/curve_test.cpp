// The group law: against the chord-and-tangent rule on a curve small enough to try every point, and in the real groups.
#include "epid/fixture.h"
#include "epid/multi_exp.h"

namespace kiv::epid {
namespace {

/// y² = x³ + 2x + 12 over GF(23) has 28 points, among them three of order 2, and a subgroup of order 7.
class SmallCurve : public testing::Test {
protected:
    static constexpr int kQ = 23, kA = 2, kB = 12, kOrder = 7, kCofactor = 4;

    /// x and y; empty at infinity.
    using Affine = std::vector<int>;

    static Affine Sum(const Affine& p, const Affine& q)
    {
        if (p.empty() || q.empty())
            return p.empty() ? q : p;
        if (p[0] == q[0] && (p[1] + q[1]) % kQ == 0)
            return {};
        const int rise = p == q ? 3 * p[0] * p[0] + kA : q[1] - p[1];
        const int run = p == q ? 2 * p[1] : q[0] - p[0];
        int slope = 0;
        while ((slope * run - rise) % kQ != 0)
            ++slope;
        const int x = (slope * slope + 2 * kQ - p[0] - q[0]) % kQ;
        return {x, (slope * (p[0] + kQ - x) + kQ - p[1]) % kQ};
    }

    static Affine Multiple(int k, const Affine& p) { return k == 0 ? Affine() : Sum(p, Multiple(k - 1, p)); }

    void SetUp() override
    {
        for (int i = 0; i < kQ * kQ; ++i) {
            const int x = i / kQ, y = i % kQ;
            if ((x * x * x + kA * x + kB - y * y) % kQ == 0)
                all.push_back({x, y});
        }
        ASSERT_EQ(all.size(), size_t{kOrder * kCofactor});
        const Affine g = *std::find_if(all.begin() + 1, all.end(), [](auto& p) { return Multiple(kOrder, p).empty(); });
        const Word numbers[] = {kA, kB, Word(g[0]), Word(g[1]), kQ, kOrder};
        curve = NewFqCurve(5, &numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4], &numbers[5], kCofactor,
                           &field, &base);
        ASSERT_TRUE(curve);
    }

    void TearDown() override { FreeAndClear(base, curve, field); }

    /// The point with the given Z.
    Owned<PFECPoint> Jacobian(const Affine& p, Word z)
    {
        auto point = Make(curve);
        if (p.empty())
            return point;
        FqEcSetPoint(Make(field, {p[0] * z * z}).get(), Make(field, {p[1] * z * z * z}).get(), point.get(), curve);
        if (z != 1) {
            FqEncodeCore(&z, point->Z(), field);
            point->flags = kPointFinite;
        }
        return point;
    }

    Affine Read(const Owned<PFECPoint>& point)
    {
        EXPECT_EQ(point->flags == 0, FqEcIsInfinity(point.get(), curve));
        // The coordinates of infinity are left as they were.
        constexpr Word kUntouched = 99;
        Word x = kUntouched, y = kUntouched;
        if (FqEcPointGetAffine(point.get(), &x, &y, curve))
            return {int(x), int(y)};
        EXPECT_EQ(std::pair(x, y), std::pair(kUntouched, kUntouched));
        return {};
    }

    std::vector<Affine> all = {{}};
    PrimeField* field = nullptr;
    ECPField* curve = nullptr;
    PFECPoint* base = nullptr;
};

TEST_F(SmallCurve, AddsAndComparesEveryPairInEveryForm)
{
    const PoolWatch field_watch(field);
    const PoolWatch curve_watch(curve);
    for (const Affine& p : all) {
        for (const Affine& q : all) {
            for (const auto& [z1, z2] : {std::pair(1, 1), {1, 5}, {9, 1}, {9, 5}}) {
                const auto a = Jacobian(p, z1), b = Jacobian(q, z2);
                Comparison verdict{};
                FqEcCmpPoint(a.get(), b.get(), &verdict, curve);
                ASSERT_EQ(static_cast<int>(verdict), p == q ? 0 : 1);
                const auto& sum = z1 == 1 ? a : b;
                FqEcAddPoint(a.get(), b.get(), sum.get(), curve);
                ASSERT_EQ(Read(sum), Sum(p, q));
            }
        }
    }
}

TEST_F(SmallCurve, MultipliesAndChecksPointsOfEveryOrder)
{
    const PoolWatch field_watch(field);
    const PoolWatch curve_watch(curve);
    for (const Affine& p : all) {
        const auto point = Jacobian(p, 3);
        for (Word k = 0; k < 60; ++k)
            ASSERT_EQ(Read(Times({k, 0}, point.get(), curve)), Multiple(int(k), p)) << k;
        // The longest scalar, whose triple needs one more word: 2^128 − 1 is 3 modulo 28.
        EXPECT_EQ(Read(Times(Words(4, ~Word{0}), point.get(), curve)), Multiple(3, p));

        CheckResult verdict{};
        FqEcVerifyPoint(point.get(), &verdict, curve);
        EXPECT_EQ(static_cast<int>(verdict), p.empty() ? 13 : Multiple(kOrder, p).empty() ? 0 : 12);
        FqEcNegPoint(point.get(), point.get(), curve);
        EXPECT_EQ(Sum(Read(point), p), Affine());
    }

    CheckResult verdict{};
    for (const Word z : {1, 3}) {
        FqEcVerifyPoint(Jacobian({1, 1}, z).get(), &verdict, curve);
        EXPECT_EQ(static_cast<int>(verdict), 14);
    }
    std::mt19937 generator(6);
    const auto point = Make(curve);
    for (int round = 0; round < 20; ++round) {
        FqEcSetPointRandom(point.get(), curve, SeededRandom, &generator);
        EXPECT_TRUE(FqEcPointIsOnCurve(point.get(), curve));
        EXPECT_EQ(Multiple(kOrder, Read(point)), Affine());
    }
}

TEST_F(SmallCurve, TellsWhatIsWrongWithACurve)
{
    const auto verdict_after = [&](Words a, Words b, Words order) {
        EXPECT_EQ(FqEcSet(Make(field, a).get(), Make(field, b).get(), nullptr, nullptr, order.data(), Length(order), 0,
                          curve),
                  0);
        CheckResult verdict{};
        FqEcVerify(curve, &verdict);
        return static_cast<int>(verdict);
    };
    EXPECT_EQ(verdict_after({kA}, {kB}, {}), 0);
    EXPECT_EQ(verdict_after({kQ - 3}, {2}, {}), 3);
    EXPECT_EQ(verdict_after({kA}, {kB + 1}, {}), 14);
    EXPECT_EQ(verdict_after({kA}, {kB}, {kOrder + 1, 0}), 5);
    const Word ignored = 1;
    EXPECT_EQ(FqEcSet(nullptr, nullptr, nullptr, nullptr, &ignored, 0, 0, curve), 0);
    EXPECT_EQ(verdict_after({kA}, {kB}, {}), 5) << "an order of no words leaves the wrong one in place";
    EXPECT_EQ(curve->cofactor, Word{kCofactor});
    for (const Words& order : {Words{0}, {1, 1}})
        EXPECT_EQ(FqEcSet(nullptr, nullptr, nullptr, nullptr, order.data(), Length(order), 0, curve), -5);

    FqEcInit(curve, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, field);
    EXPECT_EQ(verdict_after({kA}, {kB}, {kOrder}), 13);

    // A curve is made only with somewhere to hand its field and base point, and then leaves nothing behind.
    const Word one = 1, q = kQ;
    PrimeField* other_field = nullptr;
    PFECPoint* other_base = nullptr;
    const FailingAllocation counted(1 << 30);
    EXPECT_EQ(NewFqCurve(5, &one, &one, &one, &one, &q, &one, 1, &other_field, nullptr), nullptr);
    EXPECT_EQ(NewFqCurve(5, &one, &one, &one, &one, &q, &one, 1, nullptr, &other_base), nullptr);
    EXPECT_EQ(other_field, nullptr);
    EXPECT_EQ(other_base, nullptr);
}

using Groups = WithGroups;

template <class Field>
void ExpectSoundGroup(Curve<Field>* curve, std::mt19937& generator)
{
    CheckResult verdict{};
    Curves<Field>::Verify(curve, &verdict);
    EXPECT_EQ(verdict, CheckResult::Valid);

    const auto point = Make(curve);
    Curves<Field>::SetPointRandom(point.get(), curve, SeededRandom, &generator);
    Curves<Field>::VerifyPoint(point.get(), &verdict, curve);
    EXPECT_EQ(verdict, CheckResult::Valid);

    const auto sum = Times({~Word{0}, 5}, point.get(), curve);
    Curves<Field>::AddPoint(sum.get(), Times({3, 1}, point.get(), curve).get(), sum.get(), curve);
    EXPECT_TRUE(Points<Field>::Compare(sum.get(), Times({2, 7}, point.get(), curve).get(), curve));
    EXPECT_FALSE(Points<Field>::Compare(sum.get(), point.get(), curve));
}

TEST_F(Groups, AreSound)
{
    ExpectSoundGroup(params.g1_curve, generator);
    ExpectSoundGroup(params.g2_curve, generator);
    ExpectSoundGroup(params.g3_curve, generator);

    // A point of G2 is a random multiple of its base point, so no randomness gives the zeroth.
    const auto point = Make(params.g2_curve);
    Fq3EcSetPointRandom(point.get(), params.g2_curve, ZeroRandom, nullptr);
    EXPECT_TRUE(Fq3EcIsInfinity(point.get(), params.g2_curve));
}

TEST_F(Groups, MultiExponentiationEqualsTheSinglePowers)
{
    ECPField* const curve = params.g1_curve;
    QuadFieldExt* const gt = params.gt_field;
    const std::vector<Words> cases[] = {
        {{0}, {0, 0}}, {{1}, {0}, {1}}, {{5}, {7, 0, 9}}, {{3, 1}, {0}, {77}}, {{0xF0F0}, {0xFF00}, {0xCCCC}, {0xAAAA}},
    };
    for (const auto& exponents : cases) {
        SCOPED_TRACE(testing::PrintToString(exponents));
        std::vector<Owned<PFECPoint>> points;
        std::vector<Owned<PFXQElement>> values;
        Factors<PFECPoint> multiples;
        Factors<PFXQElement> powers;
        const auto sum = Make(curve);
        const auto product = Make(gt, {1}), power = Make(gt);
        for (size_t i = 0; i < exponents.size(); ++i) {
            const Words& e = exponents[i];
            // Two bases are the same, so that the table holds a doubling.
            multiples[i] = {points.emplace_back(Times({Word(i % 3 + 2)}, params.g1, curve)).get(), e.data(), Length(e)};
            FqEcAddPoint(sum.get(), Times(e, points[i].get(), curve).get(), sum.get(), curve);

            powers[i] = {values.emplace_back(Make(gt)).get(), e.data(), Length(e)};
            Fq6SetElemRandom(values[i].get(), gt, SeededRandom, &generator);
            Fq6Exp(values[i].get(), e.data(), Length(e), power.get(), gt);
            Fq6Mul(product.get(), power.get(), product.get(), gt);
        }
        ASSERT_EQ(Epid11MultiExpEc(curve, multiples, points[0].get()), 0);
        EXPECT_EQ(Octets(points[0].get(), curve), Octets(sum.get(), curve));
        ASSERT_EQ(Epid11MultiExpGt(gt, powers, values[0].get()), 0);
        EXPECT_EQ(ValueOf(values[0], gt), ValueOf(product, gt));
    }
}

} // namespace
} // namespace kiv::epid
