// Big numbers and word kernels: the statuses, the conversions, and what random operands seldom reach.
#include "fixtures.h"

#include "crypto/byte_strings.h"
#include "crypto/gcd.h"
#include "crypto/word_arithmetic.h"

namespace kiv::test {
namespace {

using Words = std::vector<Word>;

TEST(BigNum, KeepsItsValueTrimmedAndZeroPositive)
{
    Number n(2);
    BnSet(Sign::Negative, 3, Words{5, 1, 0}.data(), n);
    Sign sign;
    int32_t bits, length, room;
    Words words(2);
    BnGet(&sign, &length, words.data(), n);
    BnExtGet(nullptr, &bits, nullptr, n);
    BnGetRoom(n, &room);
    EXPECT_EQ(std::tuple(sign, length, words, bits, room), std::tuple(Sign::Negative, 2, Words{5, 1}, 33, 2));
    EXPECT_EQ(BnSignum(n), -1);

    EXPECT_EQ(BnSetPow2(n.Record(), 64), nullptr);
    EXPECT_EQ(n.Hex(), "-100000005");
    EXPECT_EQ(BnSetPow2(n.Record(), 63), n.Record());
    EXPECT_EQ(n.Hex(), "8000000000000000");

    BnSetOneWord(n, Sign::Negative, 0);
    Ordering ordering;
    BnCmpZero(n, &ordering);
    BnRef(nullptr, &bits, nullptr, n);
    EXPECT_EQ(std::tuple(n.Hex(), ordering, bits), std::tuple("0", Ordering::Equal, 0));
    BnSub(BnOne(), BnTwo(), n);
    EXPECT_EQ(n.Hex(), "-1");
    EXPECT_TRUE(BnIsOne(n.Record()));
}

TEST(BigNum, WritesOctetStringsOfTheLengthAskedForOrNothing)
{
    const Number n("-00000000000102030405", 2);
    ByteVector octets(7, 0xEE);
    EXPECT_EQ(BnGetOctStr(octets.data(), 4, n), kErrBufferTooShort);
    EXPECT_EQ(BnuToOctStrChecked(n.Record()->value, 2, octets.data(), 4), kErrSize);
    EXPECT_EQ(ToHex(octets), "eeeeeeeeeeeeee");
    EXPECT_EQ(BnGetOctStr(octets.data(), 6, n), kOk);
    EXPECT_EQ(ToHex(octets), "000102030405ee");
    EXPECT_EQ(Number("").Hex(), "0");

    // The kernel keeps the leading zero words.
    Words words(3);
    int32_t count = 0;
    BnuFromOctStr(FromHex("0002030405").data(), 5, words.data(), &count);
    EXPECT_EQ(std::pair(words, count), std::pair(Words{0x02030405, 0, 0}, 2));
}

TEST(BigNum, ComputesInExactlyTheRoomThatTheResultNeeds)
{
    const struct {
        const char* name;
        decltype(&BnAdd) operation;
        const char *a, *b, *r;
        int32_t room;
        /// Null when it does not fit.
        const char* result;
    } cases[] = {
        {"a carry", BnAdd, "ffffffff", "1", "0", 2, "100000000"},
        {"a carry beyond the room", BnAdd, "ffffffff", "1", "0", 1, nullptr},
        {"an operand beyond the room", BnAdd, "1000000000000000000000000", "1", "0", 1, nullptr},
        {"a sum that cancels", BnAdd, "5", "-5", "0", 1, "0"},
        {"a difference shorter than an operand", BnSub, "100000000", "1", "0", 1, "ffffffff"},
        {"a difference beyond the room", BnSub, "200000000", "1", "0", 1, nullptr},
        {"a short product", BnMul, "100000000", "-100000000", "0", 3, "-10000000000000000"},
        {"a long product", BnMul, "ffffffffffffffff", "ffffffffffffffff", "0", 3, nullptr},
        {"a zero product", BnMul, "-10000000000000000", "0", "7", 1, "0"},
        {"a total that changes sign", BnMac, "3", "-5", "a", 1, "-5"},
        {"a negative total of one word more", BnMac, "10000", "-10000", "0", 1, nullptr},
        {"a total that carries", BnMac, "1", "1", "ffffffff", 1, nullptr},
        {"a product too long for a total of the other sign", BnMac, "100000000", "100000000", "-1", 2, nullptr},
    };
    for (const auto& c : cases) {
        Number r(c.r, c.room);
        EXPECT_EQ(c.operation(Number(c.a), Number(c.b), r), c.result ? kOk : kErrOutOfRange) << c.name;
        EXPECT_EQ(c.result ? r.Hex() : "", c.result ? c.result : "") << c.name;
    }
}

TEST(BigNum, PoolIsWholeAgainForEachCopyOfItsHead)
{
    const Context buffer([](int32_t* size) { *size = BnListGetSize(33, 3); });
    BnList* const head = BnListInit(33, 3, buffer);
    BnList* copy = head;
    BigNum* taken[3];
    for (Word i = 0; i < 3; ++i) {
        taken[i] = BnListGet(&copy);
        ASSERT_EQ(taken[i]->room, 2);
        BnuFill(i, taken[i]->value, 3);
        BnuFill(i, taken[i]->scratch, 3);
    }
    EXPECT_EQ(BnListGet(&copy), nullptr);
    copy = head;
    for (Word i = 0; i < 3; ++i)
        EXPECT_EQ(BnListGet(&copy)->scratch[2], i);
}

TEST(Words, DivisionAddsBackAfterAnEstimateThatWasTooLarge)
{
    Words a = {0, 0, 0x80000000, 0x7FFFFFFF};
    Words q(2);
    int32_t q_length, r_length;
    BnuDivRem(a.data(), 4, Words{1, 0, 0x80000000}.data(), 3, q.data(), &q_length, &r_length);
    EXPECT_EQ(std::tuple(q, q_length), std::tuple(Words{0xFFFFFFFE, 0}, 1));
    EXPECT_EQ(std::tuple(a, r_length), std::tuple(Words{2, 0xFFFFFFFF, 0x7FFFFFFF, 0}, 3));

    EXPECT_EQ(BnuDiv64By32(0, 7, 7, &q[0], &q[1]), kErrOutOfRange);
    EXPECT_EQ(BnuDiv64By32(0, 8, 7, &q[0], &q[1]), kErrOutOfRange);
    EXPECT_EQ(BnuDiv64By32(5, 6, 7, &q[0], &q[1]), kOk);
    EXPECT_EQ(q, (Words{0xDB6DB6DC, 1}));
}

TEST(Words, DivisionByOneWordLeavesTheHigherWordsOfTheDividend)
{
    // 3·2^64 + 2·2^32 + 4 = 3·(2^64 + 0xAAAAAAAC); the divisor's second word is trimmed away.
    Words a = {4, 2, 3};
    Words q(3);
    int32_t q_length, r_length;
    BnuDivRem(a.data(), 3, Words{3, 0}.data(), 2, q.data(), &q_length, &r_length);
    EXPECT_EQ(std::tuple(q, q_length), std::tuple(Words{0xAAAAAAAC, 0, 1}, 3));
    EXPECT_EQ(std::tuple(a, r_length), std::tuple(Words{0, 2, 3}, 1));
}

TEST(Words, HelpersKeepTheirArgumentOrders)
{
    Words words = {0x01020304, 0xFFFFFFFF};
    Words squares(4);
    BnuSqrEachWord(words.data(), 2, squares.data());
    EXPECT_EQ(squares, (Words{0x14191810, 0x1040A, 1, 0xFFFFFFFE}));
    EXPECT_EQ(BnuCmpTrimmed(squares.data(), 4, Words{9, 0}.data(), 2), 3);
    WordsByteSwap(words.data(), 1);
    EXPECT_EQ(words, (Words{0x04030201, 0xFFFFFFFF}));

    const ByteVector source = {1, 2, 4};
    ByteVector block(8);
    PadBlock8(0xEE, source.data(), block.data(), 3);
    BytesFill(BytesCopy(&block[4], source.data(), 3), 9, 1);
    EXPECT_EQ(ToHex(block), "010204ee090204ee");
    EXPECT_TRUE(OrBytesEquals(7, source.data(), 3));
    EXPECT_FALSE(OrBytesEquals(0, source.data(), 3));
    EXPECT_TRUE(EqualBytes(source.data(), block.data(), 3));
    EXPECT_FALSE(EqualBytes(source.data(), &block[4], 3));
    EXPECT_FALSE(EqualBytes(source.data(), ByteVector{1, 2, 5}.data(), 3));
    for (const auto& [pad, size] : {std::pair{PadBlock8, 8}, {PadBlock16, 16}, {PadBlock24, 24}, {PadBlock32, 32}}) {
        ByteVector padded(33);
        pad(0xEE, source.data(), padded.data(), 3);
        EXPECT_EQ(ToHex(padded), "010204" + std::string(2 * (size - 3), 'e') + std::string(2 * (33 - size), '0'));
    }
}

TEST(Euclid, RefusesZerosAndCommonFactorsAndRestoresTheModulus)
{
    Number r;
    EXPECT_EQ(BnGcd(Number("0"), Number("0"), r), kErrBadArgument);
    for (const auto& [a, b, gcd] : {std::tuple{"-c", "12", "6"}, {"-c", "c", "c"}, {"0", "-12", "12"}}) {
        EXPECT_EQ(BnGcd(Number(a), Number(b), r), kOk);
        EXPECT_EQ(r.Hex(), gcd) << a << " " << b;
    }

    const struct {
        const char *a, *m, *inverse;
    } cases[] = {{"3", "7", "5"}, {"-3", "7", "2"}, {"8", "7", "1"}, {"0", "7", ""}, {"6", "9", ""}, {"9", "9", ""}};
    for (const auto& c : cases) {
        Number m(c.m, 1);
        const Status status = BnModInv(Number(c.a, 1), m, r);
        EXPECT_EQ(status, *c.inverse ? kOk : kErrNotInvertible) << c.a;
        EXPECT_EQ(status == kOk ? r.Hex() : "", c.inverse) << c.a;
        EXPECT_EQ(m.Hex(), c.m);
    }
}

TEST(Montgomery, NeedsAnOddModulus)
{
    // The engine of a prime-number context, which lies last in its buffer.
    Context state(PrimeGenGetSize, 255);
    PrimeGenInit(255, state);
    MontEngine* engine = Locate<PrimeGenState>(static_cast<void*>(state))->engine;
    for (const Words& even : {Words{6}, Words{0}, Words{0, 1}})
        EXPECT_EQ(MontSetModulus(even.data(), Length(even), engine), kErrNotInvertible);

    // Modulo 2^255 - 19, R is 38 however many zero words lie above the modulus; and by Fermat the inverse of 3 is
    // its power p - 2.
    const std::string high = "7" + std::string(61, 'f');
    Words modulus(9);
    BnExtGet(nullptr, nullptr, modulus.data(), Number(high + "ed"));
    ASSERT_EQ(MontSetModulus(modulus.data(), Length(modulus), engine), kOk);
    EXPECT_EQ(std::tuple(engine->one->value[0], engine->r_squared->value[0], engine->r_cubed->value[0]),
              std::tuple(38U, 38U * 38, 38U * 38 * 38));
    Number x("3", 8);
    MontForm(x, engine, x);
    MontExp(x, Number(high + "eb"), engine, x);
    MontMul(x, BnOne(), engine, x);
    EXPECT_EQ(x.Hex(), std::string(62, '5') + "49");
}

} // namespace
} // namespace kiv::test
