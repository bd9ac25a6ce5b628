// The three fields: against machine integers for small primes, and by their laws for large ones.
#include "epid/fixture.h"
#include "epid/random_values.h"

namespace kiv::epid {
namespace {

Word PowMod(uint64_t base, Word exponent, Word q)
{
    uint64_t power = 1;
    for (; exponent != 0; exponent /= 2, base = base * base % q)
        power = exponent % 2 ? power * base % q : power;
    return static_cast<Word>(power);
}

/// Of every length, residue modulo 8 and power of two in q − 1.
std::vector<Words> LargePrimes()
{
    std::vector<Words> primes = {
        HexWords("ffffffff 00000001"),                                                       // 2^64 − 2^32 + 1
        HexWords("00000001 00000000 0000000d"),                                              // 2^64 + 13
        HexWords("ffffffff ffffffff ffffffff ffffffff 00000000 00000000 00000001"),          // 2^224 − 2^96 + 1
        HexWords("00000001 00000000 00000000 00000000 00000000 00000000 00000000 000002df"), // 2^224 + 735
        HexWords("7fffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffed"), // 2^255 − 19
        HexWords("ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffff43"), // 2^256 − 189
    };
    const ByteVector parameters = Records("setup").front().Hex("parameters");
    for (const size_t at : {offset::kP12, offset::kQ12, offset::kP3, offset::kQ3})
        primes.push_back(ToWords(Slice(parameters, at, kFieldBytes)));
    return primes;
}

template <class Field>
void ExpectFieldLaws(Field* field, std::mt19937& generator)
{
    using E = Elements<Field>;
    const PoolWatch watch(field);
    const auto a = Make(field), b = Make(field), c = Make(field), left = Make(field), right = Make(field);
    for (int round = 0; round < 8; ++round) {
        for (auto* element : {a.get(), b.get(), c.get()})
            E::SetRandom(element, field, SeededRandom, &generator);

        // a·(b − c) = b·a + (−c)·a, with results in the place of either operand.
        E::Sub(b.get(), c.get(), left.get(), field);
        E::Mul(a.get(), left.get(), left.get(), field);
        E::Neg(c.get(), c.get(), field);
        E::Mul(c.get(), a.get(), c.get(), field);
        E::Mul(b.get(), a.get(), right.get(), field);
        E::Add(right.get(), c.get(), right.get(), field);
        EXPECT_EQ(ValueOf(left, field), ValueOf(right, field));

        // (a²·b)·a⁻¹ = a·b
        E::Mul(a.get(), b.get(), right.get(), field);
        E::Mul(a.get(), a.get(), left.get(), field);
        E::Mul(left.get(), b.get(), left.get(), field);
        E::Inv(a.get(), a.get(), field);
        E::Mul(left.get(), a.get(), left.get(), field);
        EXPECT_EQ(ValueOf(left, field), ValueOf(right, field));

        Arithmetic<Field>::Halve(b->value, left->value, field);
        E::Add(left.get(), left.get(), left.get(), field);
        EXPECT_EQ(ValueOf(left, field), ValueOf(b, field));
    }
    E::SetZero(a.get(), field);
    EXPECT_EQ(E::Inv(a.get(), b.get(), field), 0);
    EXPECT_EQ(ValueOf(b, field), Words(field->element_length, 0));
}

/// The remainder of `a` by the monic `f`, over the integers modulo a small q.
Words Remainder(Words a, const Words& f, Word q)
{
    const size_t degree = f.size() - 1;
    for (; a.size() > degree; a.pop_back()) {
        for (size_t i = 0; i < degree; ++i) {
            Word& coefficient = a[a.size() - 1 - degree + i];
            coefficient = (coefficient + (q - f[i]) * a.back()) % q;
        }
    }
    a.resize(degree);
    return a;
}

Words Product(const Words& a, const Words& b, Word q)
{
    Words product(a.size() + b.size() - 1);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j] = (product[i + j] + a[i] * b[j]) % q;
    }
    return product;
}

TEST(PrimeField, AgreesWithMachineIntegers)
{
    const struct {
        Word q;
        Word non_residue;
    } cases[] = {{3, 2}, {7, 3}, {13, 2}, {17, 3}, {71, 7}, {257, 3}, {366791, 43}, {0xC0000001, 5}, {0xFFFFFFFB, 2}};
    for (const auto [q, non_residue] : cases) {
        SCOPED_TRACE(q);
        const auto owner = MakeField({q});
        PrimeField* const field = owner.get();
        ASSERT_TRUE(field);
        const PoolWatch watch(field);
        const auto r = Make(field);
        FqDecodeCore(field->non_residue, r->value, field);
        EXPECT_EQ(r->value[0], non_residue);

        for (uint64_t i = 0; i < 300; ++i) {
            const auto x = static_cast<Word>((i < 150 ? i : q * i - (i - 149)) % q);
            const auto y = static_cast<Word>(i * i * 0x9E3779B9 % q);
            const auto a = Make(field, {x}), b = Make(field, {y});
            const auto result = [&](Status status) { return status == 0 ? r->value[0] : ~uint64_t{0}; };
            EXPECT_EQ(result(FqAdd(a.get(), b.get(), r.get(), field)), (uint64_t{x} + y) % q);
            EXPECT_EQ(result(FqSub(a.get(), b.get(), r.get(), field)), (uint64_t{x} + q - y) % q);
            EXPECT_EQ(result(FqNeg(a.get(), r.get(), field)), (q - x) % q);
            EXPECT_EQ(result(FqMul(a.get(), b.get(), r.get(), field)), uint64_t{x} * y % q);
            EXPECT_EQ(result(FqExp(a.get(), b.get(), r.get(), field)), PowMod(x, y, q));
            EXPECT_EQ(result(FqInv(a.get(), r.get(), field)), PowMod(x, q - 2, q));
            EXPECT_EQ(result(FqEncode(a.get(), r.get(), field)), JoinWords(x, 0) % q);
            EXPECT_EQ(result(FqDecode(r.get(), r.get(), field)), x);
            EXPECT_EQ(result(FqSetElemPow2(static_cast<int>(i), r.get(), field)), PowMod(2, static_cast<Word>(i), q));
            FqSqrN(a->value, 3, r->value, field);
            EXPECT_EQ(r->value[0], PowMod(x, 8, q));

            Comparison verdict{};
            FqCmpElem(a.get(), b.get(), &verdict, field);
            EXPECT_EQ(static_cast<int>(verdict), x == y ? 0 : x > y ? 2 : 3);

            if (PowMod(x, (q - 1) / 2, q) == q - 1)
                EXPECT_EQ(FqSqrt(a.get(), r.get(), field), 3);
            else
                EXPECT_EQ(PowMod(result(FqSqrt(a.get(), r.get(), field)), 2, q), x);
        }
    }
}

// Signer and verifier must hash a base name to the same point, whatever the prime's residue.
TEST(PrimeField, TakesTheRootThatTonelliAndShanksGive)
{
    // The roots of 1², 2², ... 8².
    const std::pair<Word, Words> cases[] = {{23, {1, 2, 3, 4, 18, 6, 16, 8}},
                                            {29, {1, 27, 26, 25, 24, 23, 7, 8}},
                                            {41, {1, 2, 38, 37, 36, 6, 34, 33}},
                                            {97, {1, 95, 94, 93, 92, 91, 7, 89}},
                                            {257, {1, 255, 254, 253, 252, 251, 250, 8}}};
    for (const auto& [q, expected] : cases) {
        const auto field = MakeField({q});
        Words roots(8);
        for (Word k = 1; k <= 8; ++k)
            FqSqrtCore(Words{k * k % q}.data(), &roots[k - 1], field.get());
        EXPECT_EQ(roots, expected) << q;
    }
}

TEST(PrimeField, KeepsItsLawsAndFindsRootsForLargePrimes)
{
    std::mt19937 generator(2);
    for (const Words& prime : LargePrimes()) {
        SCOPED_TRACE(testing::PrintToString(prime));
        const auto owner = MakeField(prime);
        PrimeField* const field = owner.get();
        ASSERT_TRUE(field);
        const PoolWatch watch(field);
        ExpectFieldLaws(field, generator);

        const auto square = Make(field), root = Make(field);
        for (int round = 0; round < 4; ++round) {
            FqSetElemRandom(square.get(), field, SeededRandom, &generator);
            FqMul(square.get(), square.get(), square.get(), field);
            ASSERT_EQ(FqSqrt(square.get(), root.get(), field), 0);
            FqMul(root.get(), root.get(), root.get(), field);
            EXPECT_EQ(ValueOf(root, field), ValueOf(square, field));
            FqMontMul(square->value, field->non_residue, square->value, field);
            EXPECT_EQ(FqSqrt(square.get(), root.get(), field), 3);
        }

        // A number far longer than the pool: q·2^6400 + 2^3205.
        Words number(200);
        number[100] = 32;
        number.insert(number.end(), prime.begin(), prime.end());
        FqExp(Make(field, {2}).get(), Make(field, {3205}).get(), root.get(), field);
        EXPECT_EQ(ValueOf(Make(field, number), field), ValueOf(root, field));
    }
}

TEST(PrimeField, RefusesWhatIsNoOddPrimeOfFullLength)
{
    const std::pair<const char*, Words> cases[] = {
        {"zero", {0, 0}},
        {"one", {1}},
        {"two", {2}},
        {"even", {10, 1}},
        {"too short", {7, 0}},
        {"a square", {9}},
        {"2^32 + 1", {1, 1}},
        {"every coprime base looks like a residue", {1729}},
        {"2 looks like a non-residue", {3277}},
    };
    for (const auto& [name, modulus] : cases)
        EXPECT_FALSE(MakeField(modulus)) << name;
}

TEST(PrimeField, DrawsEightyBitsMoreThanItNeedsAndRespectsLowerBounds)
{
    const auto field = MakeField({101});
    const auto element = Make(field.get());
    const RandomFunction top_word_only = [](Word* words, int bits, void*) {
        EXPECT_EQ(bits, 7 + 80);
        words[0] = words[1] = 0;
        words[2] = 1;
        return 0;
    };
    FqSetElemRandom(element.get(), field.get(), top_word_only, nullptr);
    EXPECT_EQ(element->value[0], PowMod(2, 64, 101));

    std::mt19937 generator(3);
    const Word bound = 80, modulus = 101;
    const Owned<void> number(NewBn(nullptr, 32, false)), big_bound(NewBn("\x50", 1, true));
    const Owned<void> big_modulus(NewBn(&modulus, 4, false));
    const auto draw = [&](RandomFunction random) {
        return std::pair(FqRandomAtLeast(element.get(), &bound, 1, field.get(), random, &generator),
                         BnRandomModAtLeast(number.get(), big_modulus.get(), big_bound.get(), random, &generator));
    };
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(draw(SeededRandom), std::pair(0, 0));
        for (const Word value : {element->value[0], Locate<BigNum>(number.get())->value[0]})
            EXPECT_TRUE(value >= bound && value < modulus) << value;
    }
    // The bound itself is a value that may be drawn.
    EXPECT_EQ(draw([](Word* words, int bits, void*) {
                  std::fill_n(words, WordsForBits(bits), 0);
                  words[0] = 80;
                  return 0;
              }),
              std::pair(0, 0));
    EXPECT_EQ(element->value[0], bound);
    EXPECT_EQ(Locate<BigNum>(number.get())->value[0], bound);

    // Each gives up after its hundredth draw.
    static int draws;
    const auto count_zeros = [](Word* words, int bits, void*) {
        ++draws;
        return ZeroRandom(words, bits, nullptr);
    };
    draws = 0;
    EXPECT_EQ(draw(count_zeros), std::pair(-990, -990));
    EXPECT_EQ(draws, 200);
    EXPECT_EQ(draw([](Word*, int, void*) { return 1; }), std::pair(-1000, -1000));
    EXPECT_EQ(draw(nullptr), std::pair(-993, -993));
    {
        const FailingAllocation failure(0);
        EXPECT_EQ(FqRandomAtLeast(element.get(), &bound, 1, field.get(), SeededRandom, &generator), -992);
    }
}

TEST(ExtensionField, AgreesWithSchoolPolynomialsInAnyDegree)
{
    constexpr Word q = 7;
    const auto ground = MakeField({q});
    const PoolWatch ground_watch(ground.get());
    std::mt19937 generator(4);
    // A small q makes zero coefficients, and so every degree of operand, common.
    const auto draw = [&](size_t count) {
        Words words(count);
        std::generate(words.begin(), words.end(), [&] { return generator() % q; });
        return words;
    };

    for (const Words& f : {Words{3, 1}, {3, 1, 1}, {4, 0, 6, 1}, {4, 1, 0, 0, 0, 1}}) {
        const int degree = Length(f) - 1;
        SCOPED_TRACE(degree);
        const Owned<FiniteField> owner(NewFq3(ground.get(), degree, f.data()));
        FiniteField* const field = owner.get();
        const PoolWatch watch(field);
        const Words zero(degree), one = Remainder({1}, f, q);
        const auto r = Make(field), rest = Make(field);

        for (Word round = 0; round < 200; ++round) {
            const Words long_string = draw(round % 12), x = Remainder(long_string, f, q), y = draw(degree);
            const auto a = Make(field, long_string), b = Make(field, y);
            const auto g = Make(ground.get(), {round});
            ASSERT_EQ(ValueOf(a, field), x);
            Fq3Mul(a.get(), b.get(), r.get(), field);
            EXPECT_EQ(ValueOf(r, field), Remainder(Product(x, y, q), f, q));
            Fq3MulFq(a.get(), g.get(), r.get(), field);
            EXPECT_EQ(ValueOf(r, field), Product(x, {round % q}, q));
            Fq3AddFq(a.get(), g.get(), r.get(), field);
            EXPECT_EQ(r->value[0], (x[0] + round) % q);
            Fq3SubFq(r.get(), g.get(), r.get(), field);
            EXPECT_EQ(ValueOf(r, field), x);

            Words monomial(round + 1);
            monomial.back() = 1;
            Fq3SetElemPowX(round, r.get(), field);
            EXPECT_EQ(ValueOf(r, field), Remainder(monomial, f, q));

            ASSERT_EQ(Fq3Inv(a.get(), r.get(), field), x == zero ? -118 : 0);
            EXPECT_EQ(Remainder(Product(x, ValueOf(r, field), q), f, q), x == zero ? zero : one);

            ASSERT_EQ(Fq3DivRem(a.get(), b.get(), r.get(), rest.get(), field), y == zero ? -10 : 0);
            if (y == zero)
                continue;
            EXPECT_LT(Fq3Degree(rest->value, field), Fq3Degree(b->value, field));
            Words product = Product(ValueOf(r, field), y, q), difference = product;
            Fq3Sub(a.get(), rest.get(), r.get(), field);
            Fq3GetElem(r.get(), difference.data(), Length(difference), field);
            EXPECT_EQ(product, difference);
        }
    }
}

TEST(ExtensionField, RefusesBadModuliAndValues)
{
    const auto ground = MakeField({7});
    Words room(200);
    for (const Words& f : {Words{0, 1, 1, 1}, {4, 0, 6, 2}, {4, 7, 6, 1}})
        EXPECT_EQ(Fq3Init(reinterpret_cast<FiniteField*>(room.data()), ground.get(), 3, f.data()), -118);

    // x³ − 1 has the factor x − 1.
    const Owned<FiniteField> ring(NewFq3(ground.get(), 3, Words{6, 0, 0, 1}.data()));
    const auto factor = Make(ring.get(), {6, 1});
    EXPECT_EQ(Fq3Inv(factor.get(), factor.get(), ring.get()), -118);
    EXPECT_EQ(Fq3SetElem(Words{1, 2, 3, 7}.data(), 4, factor.get(), ring.get()), -5);
    EXPECT_EQ(ValueOf(factor, ring.get()), (Words{6, 1, 0}));

    for (const Words& g : {Words{0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 7, 1}})
        EXPECT_EQ(Fq6Init(reinterpret_cast<QuadFieldExt*>(room.data()), ring.get(), g.data()), -118);
}

TEST(ExtensionField, QuadraticModulusMayHaveALinearTerm)
{
    // y² + x·y + 3x² over GF(7)[x]/(x³ + 6x² + 4); its discriminant 3x² is no square.
    const auto prime = MakeField({7});
    const Owned<FiniteField> cubic(NewFq3(prime.get(), 3, Words{4, 0, 6, 1}.data()));
    int size = 0;
    Fq6GetSize(cubic.get(), &size);
    const auto block = NewBytes(size);
    auto* const field = reinterpret_cast<QuadFieldExt*>(block.get());
    ASSERT_EQ(Fq6Init(field, cubic.get(), Words{0, 0, 3, 0, 1, 0, 1}.data()), 0);
    std::mt19937 generator(5);
    ExpectFieldLaws(field, generator);

    const Words y_squared = {0, 0, 4, 0, 6, 0};
    const auto r = Make(field);
    Fq6SetElemPowT(2, r.get(), field);
    EXPECT_EQ(ValueOf(r, field), y_squared);
    EXPECT_EQ(ValueOf(Make(field, {0, 0, 0, 0, 0, 0, 1}), field), y_squared);
    Fq6MulFq3(r.get(), Make(cubic.get(), {2, 5, 5}).get(), r.get(), field);
    EXPECT_EQ(ValueOf(r, field), (Words{0, 0, 1, 0, 5, 0}));
    Fq6Exp(r.get(), Words{117648, 0}.data(), 2, r.get(), field); // 7⁶ − 1
    EXPECT_EQ(ValueOf(r, field), (Words{1, 0, 0, 0, 0, 0}));
}

using Tower = WithGroups;

TEST_F(Tower, ExtensionsKeepTheFieldLaws)
{
    ExpectFieldLaws(params.cubic_field, generator);
    ExpectFieldLaws(params.gt_field, generator);

    // Fewer words than the element has take its lowest ones only.
    const auto value = Make(params.gt_field, Words{1, 2, 3});
    Words lowest(2);
    Fq6GetElem(value.get(), lowest.data(), Length(lowest), params.gt_field);
    EXPECT_EQ(lowest, (Words{1, 2}));
    FqGetElem(Make(params.q12_field, {4, 5}).get(), lowest.data(), 1, params.q12_field);
    EXPECT_EQ(lowest, (Words{4, 2}));

    const auto a = Make(params.cubic_field), power = Make(params.cubic_field);
    Fq3SetElemRandom(a.get(), params.cubic_field, SeededRandom, &generator);
    Fq3Exp(a.get(), params.q12, kFieldWords, power.get(), params.cubic_field);
    PairingFrobenius(a->value, a->value, params.pairing);
    EXPECT_EQ(ValueOf(a, params.cubic_field), ValueOf(power, params.cubic_field));
}

TEST_F(Tower, PoolsHaveTheirStatedRoomAndEndTheirBuffers)
{
    const auto room = [](const auto* context, auto get_size, auto... arguments) {
        int size = 0;
        get_size(arguments..., &size);
        return reinterpret_cast<const Word*>(context) + size / kWordBytes - context->pool_top;
    };
    EXPECT_EQ(room(params.q12_field, FqGetSize, 256), 10 * 9);
    EXPECT_EQ(room(params.cubic_field, Fq3GetSize, params.q12_field, 3), 14 * 24);
    EXPECT_EQ(room(params.gt_field, Fq6GetSize, params.cubic_field), 10 * 48);
    EXPECT_EQ(room(params.g1_curve, FqEcGetSize, params.q12_field), 8 * 24);
    EXPECT_EQ(room(params.g3_curve, FqEcGetSize, params.q3_field), 8 * 24);
    EXPECT_EQ(room(params.g2_curve, Fq3EcGetSize, params.cubic_field), 8 * 72);

    // A caller's buffer serves when it has the reported size, and no less.
    alignas(void*) uint8_t buffer[208];
    EXPECT_EQ(NewFq6Elem(nullptr, 0, params.gt_field, {buffer, 208}), static_cast<void*>(buffer));
    EXPECT_EQ(NewFq6Elem(nullptr, 0, params.gt_field, {buffer, 207}), nullptr);
}

} // namespace
} // namespace kiv::epid
