// The pairing, hashing to G3 and the octet encodings, against the known answers.
#include "epid/fixture.h"
#include "epid/hashes.h"

namespace kiv::epid {
namespace {

// Cuts a field out of the first setup record's parameters, for instance offset::kG1 with
// kPointBytes for the base point of G1. The result is in octets, most significant first.
ByteVector OfParameters(size_t at, size_t count)
{
    return Slice(Records("setup").front().Hex("parameters"), at, count);
}

class Pairing : public WithGroups {
protected:
    // The status is checked with EXPECT, so a failing pairing is recorded at this line and the
    // test goes on with whatever value holds.
    Owned<PFXQElement> Pair(const PFECPoint* p, const PFXECPoint* q)
    {
        auto value = Make(params.gt_field);
        EXPECT_EQ(PairingCompute(p, q, value.get(), params.pairing), 0);
        return value;
    }

    // Builds the point from raw coordinates without the group's own reader. Each kFieldBytes chunk
    // becomes one coefficient, and the first kFq3Words words form x, the rest y. The octets must
    // therefore hold whole coefficients for both coordinates.
    Owned<PFXECPoint> G2Point(const ByteVector& octets)
    {
        Words xy;
        for (size_t at = 0; at < octets.size(); at += kFieldBytes) {
            const Words value = ToWords(Slice(octets, at, kFieldBytes));
            xy.insert(xy.end(), value.begin(), value.end());
        }
        const auto middle = xy.begin() + kFq3Words;
        auto point = Make(params.g2_curve);
        // All-zero octets stand for infinity, as the writer's last check in WritesOnlyPointsOfG2
        // shows. They are not coordinates, so the new point goes back before any are set.
        if (octets == ByteVector(kG2PointBytes, 0))
            return point;
        Fq3EcSetPoint(Make(params.cubic_field, {xy.begin(), middle}).get(),
                      Make(params.cubic_field, {middle, xy.end()}).get(), point.get(), params.g2_curve);
        return point;
    }
};

TEST_F(Pairing, GivesTheKnownValues)
{
    ECPField* g1 = nullptr;
    ECFField* g2 = nullptr;
    QuadFieldExt* gt = nullptr;
    ASSERT_EQ(PairingGet(params.pairing, &g1, &g2, &gt), 0);
    // PairingGet has to hand back the very objects the pairing was made from, so pointers are
    // compared and not contents.
    EXPECT_EQ(std::tuple(g1, g2, gt), std::tuple(params.g1_curve, params.g2_curve, params.gt_field));
    for (const Record& record : Records("pairing")) {
        const auto p = Make(params.g1_curve);
        ASSERT_EQ(Epid11ReadG1Point(record.Hex("g1_point").data(), kPointBytes, p.get(), params.g1_curve), 0);
        const auto value = Pair(p.get(), G2Point(record.Hex("g2_point")).get());
        EXPECT_EQ(Octets(value.get(), params.gt_field), record.Hex("value"));
    }
}

TEST_F(Pairing, IsBilinearAndOfOrderP)
{
    QuadFieldExt* const gt = params.gt_field;
    // The unit is taken through ValueOf like the results, so that both sides of the comparisons
    // have the same form.
    const Words one = ValueOf(Make(gt, {1}), gt);
    // Words run from least to most significant, so k is 3·2^64 + 0x9ABCDEF1·2^32 + 0x12345678.
    // Three words make the exponentiation and the point multiplication carry across word borders.
    const Words k = {0x12345678, 0x9ABCDEF1, 3};
    const auto value = Pair(params.g1, params.g2), power = Make(gt);
    // Without this check a pairing that gave 1 for everything would pass all the comparisons
    // below.
    EXPECT_NE(ValueOf(value, gt), one);

    Fq6Exp(value.get(), k.data(), Length(k), power.get(), gt);
    // Bilinearity: e(k·P, Q) and e(P, k·Q) must both equal e(P, Q)^k, which is what power holds
    // here.
    EXPECT_EQ(ValueOf(Pair(Times(k, params.g1, params.g1_curve).get(), params.g2), gt), ValueOf(power, gt));
    EXPECT_EQ(ValueOf(Pair(params.g1, Times(k, params.g2, params.g2_curve).get()), gt), ValueOf(power, gt));

    // From here power is e(P, Q)^p12, which must be 1 since p12 is the order of the group. The
    // next two checks cover infinity on either side.
    Fq6Exp(value.get(), params.p12, kFieldWords, power.get(), gt);
    EXPECT_EQ(ValueOf(power, gt), one);
    EXPECT_EQ(ValueOf(Pair(Make(params.g1_curve).get(), params.g2), gt), one);
    EXPECT_EQ(ValueOf(Pair(params.g1, Make(params.g2_curve).get()), gt), one);
}

TEST_F(Pairing, NeedsAnOrderThatDividesTheFinalExponent)
{
    int size = 0;
    PairingGetSize(params.g1_curve, params.g2_curve, &size);
    // The pairing is set up in a block of its own, so that the attempt that fails below does not
    // touch params.pairing.
    const auto block = NewBytes(static_cast<uint64_t>(size));
    auto* const pairing = reinterpret_cast<TatePairing*>(block.get());
    ECPField* const g1 = params.g1_curve;
    EXPECT_EQ(PairingInit(pairing, g1, params.g2_curve, params.gt_field), 0);

    // q² − q + 1 is odd for every odd q.
    const Word two = 2;
    // PairingInit takes the order from the curve, so the test changes it there. With q = 7 the
    // exponent's factor is 49 − 7 + 1 = 43, and 2 cannot divide an odd number.
    ASSERT_EQ(FqEcSet(nullptr, nullptr, nullptr, nullptr, &two, 1, 0, g1), 0);
    EXPECT_EQ(PairingInit(pairing, g1, params.g2_curve, params.gt_field), -5);
    // The curve belongs to the fixture, so its real order is put back.
    ASSERT_EQ(FqEcSet(nullptr, nullptr, nullptr, nullptr, params.p12, kFieldWords, 0, g1), 0);
}

TEST_F(Pairing, WritesOnlyPointsOfG2)
{
    ECFField* const curve = params.g2_curve;
    const ByteVector known = OfParameters(offset::kG2, kG2PointBytes), untouched(kG2PointBytes, 0xEE);
    const auto point = G2Point(known), passed = Make(curve);
    // Generic in the writer, so that both G2 writers can be tried alike. The buffer starts as
    // 0xEE, which makes a refused write that still left octets behind visible.
    const auto write = [&](auto writer, const Owned<PFXECPoint>& written) {
        ByteVector octets = untouched;
        const Status status = writer(written.get(), octets.data(), kG2PointBytes, curve);
        return std::pair(status, octets);
    };
    // The length passed below is 0, so this 3 must be ignored. Were it taken as the order, the
    // known point would no longer pass.
    const Word ignored = 3;
    EXPECT_EQ(Fq3EcSet(nullptr, nullptr, nullptr, nullptr, &ignored, 0, 0, curve), 0);
    EXPECT_EQ(write(WriteCertifiedG2Point, point), std::pair(0, known)) << "an order of no words changes nothing";
    // Each failed allocation must be reported as -4 and not as a point outside the group, which is
    // -2.
    for (const int failing : {0, 1}) {
        const FailingAllocation failure(failing);
        EXPECT_EQ(write(Epid11WriteG2Point, point).first, -4);
    }
    // Copied while the point is still good, because the steps below overwrite it and the last
    // group check needs a point that once passed.
    Fq3EcCpyPoint(point.get(), passed.get(), curve);

    // Having passed once does not cover the record's next value.
    const auto x = Make(params.cubic_field);
    Fq3EcGetPoint(point.get(), x.get(), nullptr, curve);
    // Setting y to x keeps the same record but moves it off the group. The writer is then called
    // twice, so that a refusal cannot be remembered as a pass either.
    Fq3EcSetPoint(x.get(), x.get(), point.get(), curve);
    EXPECT_EQ(write(WriteCertifiedG2Point, point), std::pair(-2, untouched));
    EXPECT_EQ(write(WriteCertifiedG2Point, point), std::pair(-2, untouched));

    // Nor does it cover another group.
    const Word other_order = 3;
    // The order stays 3 from here on. The known point is not in a group of order 3, whereas
    // infinity is in every group, so the final write still succeeds.
    Fq3EcSet(nullptr, nullptr, nullptr, nullptr, &other_order, 1, 0, curve);
    EXPECT_EQ(write(Epid11WriteG2Point, passed), std::pair(-2, untouched));

    Fq3EcSetPointInfinity(point.get(), curve);
    EXPECT_EQ(write(Epid11WriteG2Point, point), std::pair(0, ByteVector(kG2PointBytes, 0)));
}

using Encodings = WithGroups;

TEST_F(Encodings, ReadPointsOfTheGroupOnly)
{
    ECPField* const curve = params.g1_curve;
    const auto point = Make(curve);
    ByteVector octets = OfParameters(offset::kG1, kPointBytes);
    // Captures octets by reference, so later changes to them are seen by the next call.
    const auto read = [&] { return Epid11ReadG1Point(octets.data(), kPointBytes, point.get(), curve); };
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(Octets(point.get(), curve), octets);
    for (const int failing : {0, 1}) {
        const FailingAllocation failure(failing);
        EXPECT_EQ(read(), -4);
    }
    ByteVector written(kPointBytes, 0xEE);
    for (const int failing : {0, 1}) {
        const FailingAllocation failure(failing);
        EXPECT_EQ(Epid11WriteG1Point(point.get(), written.data(), kPointBytes, curve), -4);
    }

    // Flips the lowest bit of y while x stays, so the pair no longer satisfies the curve's
    // equation.
    octets.back() ^= 1;
    EXPECT_EQ(read(), -17);
    octets.assign(kPointBytes, 0);
    ASSERT_EQ(read(), 0);
    EXPECT_TRUE(FqEcIsInfinity(point.get(), curve));
    EXPECT_EQ(Octets(point.get(), curve), octets);
}

TEST_F(Encodings, CheckSizesAndRanges)
{
    const ByteVector q = OfParameters(offset::kQ12, kFieldBytes);
    // 0x100 needs nine bits, one more than the single octet offered below.
    const auto element = Make(params.q12_field, {0x100});
    ByteVector octets(kGtBytes + 1);
    EXPECT_EQ(Epid11WriteFqElem(element.get(), octets.data(), 1, params.q12_field), -6);
    // The reader reduces its input: q itself is accepted and becomes 0, replacing the 0x100 held
    // before.
    EXPECT_EQ(Epid11ReadFqElem(q.data(), kFieldBytes, element.get(), params.q12_field), 0);
    EXPECT_EQ(ValueOf(element, params.q12_field), Words(kFieldWords, 0));
    EXPECT_EQ(Epid11ReadFqElem(octets.data(), kFieldBytes + 1, element.get(), params.q12_field), -6);
    for (const auto& [number, status] : {std::pair(Word{0xFF}, 0), std::pair(Word{0x100}, -6)})
        EXPECT_EQ(Epid11BnuToOctStr(&number, octets.data(), 1), status) << number;
    // The loop tries 0xFF first and 0x100 second, so this also shows that the refused number left
    // the octet alone.
    EXPECT_EQ(octets[0], 0xFF);
    const auto value = Make(params.gt_field);
    for (const int count : {95, 97})
        EXPECT_EQ(Epid11WriteFq3Elem(Make(params.cubic_field).get(), octets.data(), count, params.cubic_field), -6);
    for (const int count : {191, 193}) {
        EXPECT_EQ(Epid11WriteGtElem(value.get(), octets.data(), count, params.gt_field), -6);
        EXPECT_EQ(Epid11ReadGtElem(octets.data(), count, value.get(), params.gt_field), -6);
    }
    Patch(octets, kGtBytes - kFieldBytes, q);
    // Epid11ReadFqElem took q as 0 above, but here a coefficient that is not reduced is an error.
    EXPECT_EQ(Epid11ReadGtElem(octets.data(), kGtBytes, value.get(), params.gt_field), -5);
}

// The sign is the hash's first bit; the value is the 336 bits after it, read big-endian.
TEST(HashBytes, SplitIntoASignAndTheBitsAfterIt)
{
    ByteVector hash(43);
    // 0xC0 sets the sign and the highest of the 336 bits, bit 335, which is bit 15 of word 10,
    // hence 0x8000. The 0x80 in octet 42 is the last bit used, so word 0 is 1.
    hash[0] = 0xC0;
    hash[42] = 0x80;
    uint32_t sign = 0;
    // Filled with ones so that words above the value, here word 11, must be cleared by the call.
    std::vector<Word> words(12, 0xFFFFFFFF);
    ASSERT_EQ(Epid11HashBytesToX(hash.data(), 43, &sign, words.data(), 12), 0);
    EXPECT_EQ(sign, 1u);
    EXPECT_EQ(words, (std::vector<Word>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 0}));

    hash.pop_back();
    EXPECT_EQ(Epid11HashBytesToX(hash.data(), 42, &sign, words.data(), 12), -6) << "42 octets hold one bit too few";
    hash.resize(43);
    // 336 bits need ten and a half words, so eleven are the least that will do.
    EXPECT_EQ(Epid11HashBytesToX(hash.data(), 43, &sign, words.data(), 10), -6) << "too few words";
}

using HashToG3 = WithGroups;

TEST_F(HashToG3, GivesTheKnownPoints)
{
    const auto point = Make(params.g3_curve);
    for (const Record& record : Records("hash_to_g3")) {
        ByteVector message = record.Hex("message");
        // Taken before the extra octet is appended, so that octet is not hashed.
        const auto length = static_cast<uint32_t>(message.size());
        message.push_back(0); // So that an empty message has an address.
        ASSERT_EQ(Epid11HashToG3(message.data(), length, point.get(), params.g3_curve), 0);
        EXPECT_EQ(Octets(point.get(), params.g3_curve), record.Hex("point"));
    }

    const uint8_t message = 0;
    // A null message is refused even when its length is 0.
    EXPECT_EQ(Epid11HashToG3(nullptr, 0, point.get(), params.g3_curve), -993);
    EXPECT_EQ(Epid11HashToG3(&message, 1, nullptr, params.g3_curve), -993);
    EXPECT_EQ(Epid11HashToG3(&message, 1, point.get(), nullptr), -993);
    // The hash fills 256-bit fields only.
    const Word a = 1, b = 2, x = 3, y = 4, q = 7, order = 0x1B;
    PrimeField* small_field = nullptr;
    PFECPoint* base = nullptr;
    // The field has q = 7, three bits wide. The base point serves as the output argument, so that
    // the field's size is left as the reason for refusal.
    ECPField* small = NewFqCurve(3, &a, &b, &x, &y, &q, &order, 9, &small_field, &base);
    ASSERT_TRUE(small);
    EXPECT_EQ(Epid11HashToG3(&message, 1, base, small), -995);
    FreeAndClear(base, small, small_field);
}

// A hashed point lies somewhere on the curve and must be multiplied by the cofactor h to enter the
// group. Without that step about one point in h would be there by chance, hence six messages. A
// curve with h = 1 passes either way.
TEST_F(HashToG3, ClearsTheCofactorOfAnyCurve)
{
    for (ECPField* curve : {params.g1_curve, params.g3_curve}) {
        const auto point = Make(curve);
        for (uint8_t message = 0; message < 6; ++message) {
            ASSERT_EQ(Epid11HashToG3(&message, 1, point.get(), curve), 0);
            EXPECT_TRUE(IsInGroup(point.get(), curve));
        }
    }
}

} // namespace
} // namespace kiv::epid
