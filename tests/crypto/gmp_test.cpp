// Word kernels, big numbers, Euclid, Montgomery and the special primes against GMP.
#include "oracle.h"

#include "crypto/fixed_prime.h"
#include "crypto/gcd.h"
#include "crypto/word_arithmetic.h"

namespace kiv::test {
namespace {

constexpr int kRuns = 4000;
constexpr int32_t kMostWords = 12;

/// A number in the least room that holds it and `room` words.
struct Tight : Number {
    // The namespace has to be named, since the member Number::Hex hides the free function of that
    // name. Room is never less than the value needs, so a caller that asks for too little gets
    // more than it asked for.
    explicit Tight(const Integer& value, int32_t room = 1) : Number(test::Hex(value), std::max(room, WordCount(value)))
    {
    }
};

// The tests draw random operands, run the library on them and compare with the same formula in
// GMP's integers. Results are mostly compared as text from Number::Hex, which also catches a wrong
// sign or an untrimmed length.
class AgainstGmp : public testing::Test, protected Operands {
protected:
    /// Stops at the first run that fails.
    template <class Body>
    void Repeat(Body body)
    {
        // A failed ASSERT only returns from the body, so the loop itself has to look for failures.
        // The trace that is printed then belongs to the first bad run.
        for (int run = 0; run < kRuns && !HasFailure(); ++run)
            body();
    }

    template <const WordConstant& Prime>
    void CheckField();
};

TEST_F(AgainstGmp, WordKernels)
{
    Repeat([&] {
        const int32_t n = Between(1, kMostWords);
        const std::vector<Word> a = Words(n), b = Words(n);
        const Word w = Words(1)[0];
        // One carry out of n words weighs 2^(32n), so r plus out·radix must be the exact sum, and
        // a borrow counts with a minus. For n = 1, 0 - 1 leaves r = 4294967295 and out = 1, and
        // 4294967295 - 4294967296 is -1.
        const Integer x = FromWords(a), y = FromWords(b), radix = Integer(1) << 32 * n;
        SCOPED_TRACE(Hex(x) + " " + Hex(y));
        std::vector<Word> r = b;
        Word out = 0;
        BnuAddWords(a.data(), r.data(), r.data(), n, &out);
        EXPECT_EQ(FromWords(r) + out * radix, x + y);
        // Assigning b refills r at its old size, so the second operand and the result are the same
        // array.
        BnuSubWords(a.data(), (r = b).data(), r.data(), n, &out);
        EXPECT_EQ(FromWords(r) - out * radix, x - y);
        BnuMulWord(a.data(), r.data(), n, w, &out);
        EXPECT_EQ(FromWords(r) + out * radix, x * w);
        BnuMacWord(a.data(), (r = b).data(), n, w, &out);
        EXPECT_EQ(FromWords(r) + out * radix, y + x * w);
        // The borrow here is a whole word, not one bit: with y = 0 and both x and w at 0xffffffff
        // it comes to 0xffffffff.
        BnuMulSubWord(a.data(), (r = b).data(), n, w, &out);
        EXPECT_EQ(FromWords(r) - out * radix, y - x * w);

        // Counts from 32 up are drawn as well, and the expected values use bits % 32: a shift by
        // 35 must act as one by 3.
        const int32_t bits = Between(0, 63);
        int32_t length = BnuShiftRight((r = a).data(), r.data(), n, bits);
        // At most one word is dropped from the length, however many are zero, and a single word
        // stays even when it is zero.
        EXPECT_EQ(std::pair(FromWords(r), length), std::pair(Integer(x >> bits % 32), n - (n > 1 && r.back() == 0)));
        (r = a).push_back(w);
        // The result takes n + 1 words. The top one holds the random w beforehand, so the kernel
        // has to overwrite it even when nothing is shifted out.
        length = BnuShiftLeft(r.data(), r.data(), n, bits);
        EXPECT_EQ(std::pair(FromWords(r), length), std::pair(Integer(x << bits % 32), n + (r.back() != 0)));
        // Zero has no set bit: the lowest is then reported as 32·n and the highest as -1.
        EXPECT_EQ(BnuLowestSetBit(a.data(), n), x == 0 ? 32 * n : static_cast<int32_t>(mpz_scan1(x.get_mpz_t(), 0)));
        EXPECT_EQ(BnuHighestSetBit(a.data(), n), x == 0 ? -1 : Length(x.get_str(2)) - 1);

        if (n == 4 || n == 8) {
            // Random words fill the result first, so a word that the product leaves unwritten
            // shows up.
            r = Words(2 * n);
            (n == 4 ? BnuMul4 : BnuMul8)(a.data(), b.data(), r.data());
            EXPECT_EQ(FromWords(r), x * y);
            (n == 4 ? BnuSqr4 : BnuSqr8)(a.data(), r.data());
            EXPECT_EQ(FromWords(r), x * x);
        }
    });
}

TEST_F(AgainstGmp, SignedArithmeticWithEveryAliasing)
{
    using Value = const Integer&;
    const struct {
        const char* name;
        decltype(&BnAdd) operation;
        Integer (*expected)(Value a, Value b, Value r);
    } operations[] = {
        {"add", BnAdd, [](Value a, Value b, Value) -> Integer { return a + b; }},
        {"sub", BnSub, [](Value a, Value b, Value) -> Integer { return a - b; }},
        {"mul", BnMul, [](Value a, Value b, Value) -> Integer { return a * b; }},
        {"mac", BnMac, [](Value a, Value b, Value r) -> Integer { return r + a * b; }},
    };
    Repeat([&] {
        // The result is number 0, and each operand is any of the three.
        const Integer values[] = {Signed(kMostWords), Signed(kMostWords), Signed(kMostWords)};
        // An index of 0 makes that operand the result as well, and equal indices pass one number
        // twice.
        const int32_t i = Between(0, 2), j = Between(0, 2);
        const Integer &a = values[i], &b = values[j];
        for (const auto& [name, operation, expected] : operations) {
            SCOPED_TRACE(std::string(name) + " " + Hex(a) + " " + Hex(b) + " " + Hex(values[0]));
            const Integer result = expected(a, b, values[0]);
            // The least room offered even when the result is shorter: the words of the product for
            // BnMac, and those of the longer operand for the others.
            const int32_t steps = operation == BnMac ? WordCount(a * b) : std::max(WordCount(a), WordCount(b));
            // Half of the time the room aimed at is one word short. A sum of 5 words from operands
            // of 4 gets room for 5 or 4, and with 4 the call must be refused.
            const Tight numbers[] = {Tight(values[0], std::max(steps, WordCount(result) - Between(0, 1))),
                                     Tight(values[1]), Tight(values[2])};
            // Read back from the record, because Tight may have raised the room to hold the
            // starting value.
            const bool fits = WordCount(result) <= numbers[0].Record()->room;
            ASSERT_EQ(operation(numbers[i], numbers[j], numbers[0]), fits ? kOk : kErrOutOfRange);
            EXPECT_EQ(fits ? numbers[0].Hex() : "", fits ? Hex(result) : "");
        }
        Ordering ordering;
        BnCmp(Tight(a), Tight(b), &ordering);
        EXPECT_EQ(ordering, a == b ? Ordering::Equal : a > b ? Ordering::Greater : Ordering::Less);
    });
}

TEST_F(AgainstGmp, DivisionWithEveryAliasing)
{
    Repeat([&] {
        const Integer m = Signed(kMostWords / 2);
        if (m == 0)
            return;
        // Near a multiple of the divisor, estimates are at their worst.
        const Integer a = Between(0, 1) ? Signed(kMostWords) : m * Signed(3) + Signed(1);
        SCOPED_TRACE(Hex(a) + " " + Hex(m));
        // Where the remainder goes: over the dividend, over the divisor or into a number of its
        // own.
        const int32_t place = Between(0, 2);
        {
            const Tight numbers[] = {Tight(a), Tight(m), Tight(0, WordCount(m))};
            // A dividend of 12 words and a divisor of 5 give a quotient of at most 8.
            const Tight own_quotient(0, WordCount(a) - WordCount(m) + 1);
            // The quotient may replace the dividend only if the remainder does not go there.
            const Tight& q = place != 0 && Between(0, 1) ? numbers[0] : own_quotient;
            BnDiv(numbers[0], numbers[1], q, numbers[place]);
            // GMP's operators truncate towards zero, and BnDiv must do the same: -7 by 2 gives -3
            // and remainder -1.
            EXPECT_EQ(q.Hex(), Hex(a / m));
            EXPECT_EQ(numbers[place].Hex(), Hex(a % m));
        }
        // Built anew, since the division may have overwritten its operands. The dividend gets at
        // least the room of the modulus, as it may receive the residue.
        const Tight numbers[] = {Tight(a, WordCount(m)), Tight(m), Tight(0, WordCount(m))};
        BnMod(numbers[0], numbers[1], numbers[place]);
        EXPECT_EQ(numbers[place].Hex(), Hex(Mod(a, abs(m))));
    });
}

TEST_F(AgainstGmp, GcdAndInverse)
{
    Repeat([&] {
        // In one draw of three both numbers share a random factor, so that inputs without an
        // inverse come up often. Adding 1 keeps the factor from being zero.
        const Integer common = Between(0, 2) ? 1 : Integer(Natural(4) + 1);
        Integer a = Signed(kMostWords) * common;
        // The modulus is at least 2, and so is the Fibonacci one below, as F(3) = 2.
        Integer m = (Natural(kMostWords) + 2) * common;
        // Neighbours in Fibonacci's sequence take the most steps.
        if (Between(0, 20) == 0)
            mpz_fib2_ui(m.get_mpz_t(), a.get_mpz_t(), Between(3, 600));
        SCOPED_TRACE(Hex(a) + " " + Hex(m));
        const Tight x(a), modulus(m), g(0, std::max(WordCount(a), WordCount(m))), r(0, WordCount(m));
        EXPECT_EQ(BnGcd(x, modulus, g), kOk);
        EXPECT_EQ(g.Hex(), Hex(gcd(a, m)));

        // Zero stands for "no inverse", which is unambiguous because no inverse modulo 2 or more
        // is zero.
        const Integer inverse = Inverse(a, m);
        EXPECT_EQ(BnModInv(x, modulus, r), inverse != 0 ? kOk : kErrNotInvertible);
        EXPECT_EQ(inverse != 0 ? r.Hex() : "0", Hex(inverse));
        EXPECT_EQ(std::pair(x.Hex(), modulus.Hex()), std::pair(Hex(a), Hex(m)));

        // Each array in an allocation of its own, with no word to spare.
        std::vector<Word> words = Words(WordCount(m)), a_work(WordCount(a)), out = words, x_work = words,
                          q_work = words;
        BnExtGet(nullptr, nullptr, words.data(), modulus);
        int32_t length = 0;
        // Only magnitudes go in, so the inverse expected is that of |a|. For a = -3 and m = 7 that
        // is 5, while BnModInv above must give 2.
        if (BnuModInv(x.Record()->value, WordCount(a), words.data(), Length(words), out.data(), &length, a_work.data(),
                      x_work.data(), q_work.data()) == kOk) {
            EXPECT_EQ(FromWords(std::span(out).first(length)), Inverse(abs(a), m));
        }
        // The modulus must come back intact, whether or not an inverse was found.
        EXPECT_EQ(FromWords(words), m);
    });
}

TEST_F(AgainstGmp, MontgomeryWithEveryAliasing)
{
    Repeat([&] {
        // Montgomery reduction needs an odd modulus, hence the lowest bit is set.
        const Integer m = (Between(0, 1) ? FromWords(Words(8)) : Natural(kMostWords)) | 1;
        const int32_t k = WordCount(m), room = k + Between(0, 1);
        const Integer radix = Integer(1) << 32 * k, values[] = {Below(m), Below(m), Below(m)};
        SCOPED_TRACE(Hex(m) + " " + Hex(values[0]) + " " + Hex(values[1]) + " " + Hex(values[2]));
        Context engine(MontGetSize, 0, room);
        MontInit(0, room, engine);
        ASSERT_EQ(MontSetModulus(Tight(m).Record()->value, k, engine), kOk);

        // May be negative, and longer than the modulus if the engine has a word to spare. MontForm
        // has to reduce it and ignore its sign.
        const Integer any = Signed(room);
        const Tight form(any, k);
        MontForm(form, engine, form);
        EXPECT_EQ(form.Hex(), Hex(abs(any) * radix % m));

        const int32_t i = Between(0, 2), j = Between(0, 2);
        const Tight numbers[] = {Tight(values[0], k), Tight(values[1]), Tight(values[2])};
        // The product loses one factor R, so forms stay forms. For m = 7 and one word, R mod 7 is
        // 4 and 3 has the form 5; MontMul(5, 5) is 25·2 mod 7 = 1, which is the form of 9.
        MontMul(numbers[i], numbers[j], engine, numbers[0]);
        EXPECT_EQ(numbers[0].Hex(), Hex(values[i] * values[j] * Inverse(radix, m) % m));

        const Integer e = Natural(2);
        Integer power;
        mpz_powm(power.get_mpz_t(), Integer(abs(any)).get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
        // The power goes either over its own base or into another number. It is itself left in
        // Montgomery form.
        const Tight& result = Between(0, 1) ? form : numbers[0];
        MontExp(form, Tight(e), engine, result);
        EXPECT_EQ(result.Hex(), Hex(power * radix % m));

        std::vector<Word> words(k);
        int32_t length = 0;
        MontGetModulus(words.data(), &length, engine);
        // Read after all the operations, so it also shows that they left the modulus alone.
        EXPECT_EQ(std::pair(FromWords(words), length), std::pair(m, k));
    });
}

template <const WordConstant& Prime>
void AgainstGmp::CheckField()
{
    using Field = FixedPrime<Prime>;
    constexpr int32_t n = Field::kWords;
    const Integer p = FromWords(Prime.words);
    const auto check = [&](const Integer& a, const Integer& b) {
        SCOPED_TRACE(Hex(p) + " " + Hex(a) + " " + Hex(b));
        const auto result = [&](auto operation) {
            // Made afresh for each operation, since the result may replace an operand. The
            // separate result starts at -1, so an old sign or value that survives is noticed.
            const Tight numbers[] = {Tight(a, n), Tight(b, n), Tight(-1, n)};
            for (const Tight& number : numbers)
                BnPad(number.Record(), n);
            const Tight& r = numbers[Between(0, 2)];
            operation(numbers[0].Record(), numbers[1].Record(), r.Record());
            return r.Hex();
        };
        EXPECT_EQ(result(Field::Add), Hex((a + b) % p));
        EXPECT_EQ(result(Field::Sub), Hex(Mod(a - b, p)));
        EXPECT_EQ(result(Field::Mul), Hex(a * b % p));
        EXPECT_EQ(result([](BigNum* x, BigNum*, BigNum* r) { Field::Sqr(x, r); }), Hex(a * a % p));
        // (p + 1)/2 is the inverse of 2 modulo an odd p. For p = 7, half of 3 is 3·8/2 mod 7 = 5,
        // and 5 + 5 is 3 again.
        EXPECT_EQ(result([](BigNum* x, BigNum*, BigNum* r) { Field::Halve(x, r); }), Hex(a * (p + 1) / 2 % p));
    };
    const auto reduce = [&](const Integer& wide) {
        std::vector<Word> words(2 * n);
        BnExtGet(nullptr, nullptr, words.data(), Tight(wide));
        Field::Reduce(words.data());
        // One word more than the field has is compared, so the word above the residue must be
        // cleared too.
        EXPECT_EQ(FromWords(std::span(words).first(n + 1)), wide % p) << Hex(wide);
    };

    // The ends of the field, where a sum, a difference or a product comes to p itself.
    check(p - 1, 1);
    // The difference borrows and has to wrap round to p - 1.
    check(0, 1);
    check(p - 1, p - 1);
    reduce(p);
    reduce(p * (p - 1));
    reduce((p - 1) * (p - 1));
    // An element of one word, set where a longer one was.
    const Tight one(p - 1, n), square(0, n);
    BnSetWord(one.Record(), 1);
    Field::Mul(one.Record(), one.Record(), square.Record());
    EXPECT_EQ(square.Hex(), "1");

    Repeat([&] {
        const Integer a = Below(p);
        // A product near a multiple of p needs the corrections that random ones skip.
        check(a, Between(0, 1) ? Below(p) : Inverse(a, p) * Below(p) % p);
        // Covers the whole range that products of two reduced elements can take.
        reduce(Below(p * p));
    });
}

TEST_F(AgainstGmp, SpecialPrimes)
{
    // A failure for one prime also keeps the random runs of the later ones from starting, but
    // their fixed cases still run.
    CheckField<kP128>();
    CheckField<kP192>();
    CheckField<kP224>();
    CheckField<kP256>();
    CheckField<kP384>();
    CheckField<kP521>();
}

} // namespace
} // namespace kiv::test
