// Curves, points and ECDSA: published vectors, the special points, and the life of the key pairs.
#include "fixtures.h"

#include "crypto/gcd.h"
#include "crypto/method_sets.h"

#include <algorithm>

namespace kiv::test {
namespace {

// RFC 6979, A.2.5: P-256 and the SHA-256 digest of "sample".
const char* const kPrivateKey = "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721";
const std::string kPublicX = "60fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6";
const std::string kPublicY = "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299";
const char* const kDigest = "af2bdbe1aa9b6ec1e2ade1d694f41fc71a831d0268e9891562113d8a62add1bf";
const char* const kK = "a6e3c57dd01abe90086538398355dd4c3b17aa873382b0f24d6129493d8aad60";
const std::string kR = "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716";
const std::string kS = "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8";
const std::string kOrder = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";

/// A curve over GF(23), from numbers of one word.
void SetSmallCurve(Curve& curve, const char* a, const char* b, const char* gx, const char* gy, const char* order)
{
    EcpSetCurve(Number("17"), Number(a), Number(b), Number(gx), Number(gy), Number(order), 4, curve);
}

TEST(Curves, BothMethodSetsAgreeAndTheBasePointHasItsOrder)
{
    for (const NamedCurve& named : kCurves) {
        SCOPED_TRACE(named.name);
        // The second state is larger than its curve needs.
        Curve standard(named.bits, named.id), generic(521, named.id);
        generic.MakeGeneric();
        EXPECT_EQ(standard.Record()->standard, named.id);
        EXPECT_EQ(standard.Record()->field_bits, named.bits);
        EXPECT_EQ(generic.Record()->standard, EcpStdCurve::Arbitrary);

        const char* const k = "-123456789abcdef0fedcba987654";
        EXPECT_EQ(Point(standard, k).Hex(), Point(generic, k).Hex());
        Point point(standard, k);
        EXPECT_EQ(point.Check(), CheckResult::Valid);
        EcpMulPointScalar(point, standard.Record()->order, point, standard);
        EXPECT_EQ(point.Check(), CheckResult::AtInfinity);
    }
}

TEST(Curves, EachSpecialPrimeGetsItsOwnMethods)
{
    // The generic methods would give the same results, only slowly.
    const decltype(EcpMethods::MulPoint) expected[std::size(kCurves)] = {
        EcpGenMulPoint,  EcpGenMulPoint,  EcpP128MulPoint, EcpP128MulPoint, EcpGenMulPoint, EcpGenMulPoint,
        EcpP192MulPoint, EcpP224MulPoint, EcpP256MulPoint, EcpP384MulPoint, EcpP521MulPoint};
    for (size_t i = 0; i < std::size(kCurves); ++i)
        EXPECT_EQ(Curve(kCurves[i].bits, kCurves[i].id).Record()->methods->MulPoint, expected[i]) << kCurves[i].name;
}

TEST(Curves, UnknownIdsAreRefused)
{
    Curve curve(256, EcpStdCurve::Secp256r1);
    for (uint32_t id : {0U, 0xFFFFU, 0x1000BU}) {
        EXPECT_EQ(EcpSetStdCurve(static_cast<EcpStdCurve>(id), curve), kErrUnknownCurve);
        EXPECT_EQ(curve.Record()->methods->MulPoint, EcpGenMulPoint);
    }
}

TEST(Curves, OnlyTheMagnitudeOfACoefficientCounts)
{
    Curve curve(5);
    for (const auto& [a, minus_three] : {std::pair{"13", false}, {"14", true}, {"15", false}, {"-3", false}}) {
        SetSmallCurve(curve, a, "1", "0", "1", "17");
        EXPECT_EQ(curve.Record()->a_is_minus_three != 0, minus_three) << a;
    }
}

TEST(Points, InfinityIsWrittenAsAPairThatIsNotOnTheCurve)
{
    Curve curve(5);
    SetSmallCurve(curve, "1", "1", "0", "0", "7");
    EXPECT_TRUE(EcpPointIsInfinity(curve.Record()->base_point));
    EXPECT_EQ(Point(curve, "0", "0").Check(), CheckResult::AtInfinity);
    EXPECT_EQ(Point(curve, "0", "0").Hex(), "0 0");
    EXPECT_EQ(Point(curve, "0", "5").Check(), CheckResult::NotOnCurve);

    SetSmallCurve(curve, "1", "17", "0", "5", "3");
    EXPECT_TRUE(EcpPointIsInfinity(curve.Record()->base_point));
    EXPECT_EQ(Point(curve, "0", "7").Check(), CheckResult::AtInfinity);
    EXPECT_EQ(Point(curve, "0", "7").Hex(), "0 1");
    EXPECT_EQ(Point(curve, "0", "0").Check(), CheckResult::Valid);
}

TEST(Points, ACoordinateThatWasNotReducedFailsTheCheck)
{
    // Each pair is a point of its curve, with p in place of a coordinate that is zero.
    const Curve p256(256, EcpStdCurve::Secp256r1), p128(128, EcpStdCurve::Secp128r2);
    Curve generic128(128, EcpStdCurve::Secp128r2);
    generic128.MakeGeneric();
    const char* const y = "66485c780e2f83d72433bd5d84a06bb6541c2af31dae871728bf856a174f93f4";
    EXPECT_EQ(Point(p256, "0", y).Check(), CheckResult::Valid);
    EXPECT_EQ(Point(p256, "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff", y).Check(),
              CheckResult::NotOnCurve);

    const char* const x = "ea1e91cc9229e872d1e910ce3edcb319";
    EXPECT_EQ(Point(p128, x, "0").Check(), CheckResult::Valid);
    // In Montgomery residues too, x³ + a·x and b are each other's negatives, so their sum comes to p itself before it
    // is reduced.
    EXPECT_EQ(Point(generic128, x, "0").Check(), CheckResult::Valid);
    EXPECT_EQ(Point(p128, x, "fffffffdffffffffffffffffffffffff").Check(), CheckResult::NotOnCurve);
}

TEST(Points, ProjectiveCoordinatesStandForTheSamePoint)
{
    for (bool generic : {false, true}) {
        Curve curve(256, EcpStdCurve::Secp256r1);
        if (generic)
            curve.MakeGeneric();
        const EcpMethods* methods = curve.Record()->methods;
        Number x, y, z;
        methods->GetPointProjective(x.Record(), y.Record(), z.Record(), Point(curve, kPrivateKey).Record(),
                                    curve.Record());
        EXPECT_NE(z.Hex(), "1");
        Point point(curve);
        methods->SetPointProjective(x.Record(), y.Record(), z.Record(), point.Record(), curve.Record());

        EcpGetPoint(x, nullptr, point, curve);
        EcpGetPoint(nullptr, y, point, curve);
        EXPECT_EQ(std::pair(x.Hex(), y.Hex()), std::pair(kPublicX, kPublicY));
        EXPECT_EQ(Point(curve, kPublicY, kPublicX).Check(), CheckResult::NotOnCurve);
        point.Record()->y->value[3] ^= 1;
        EXPECT_EQ(point.Check(), CheckResult::NotOnCurve);
    }
}

class Ecdsa : public testing::Test {
protected:
    Status SignAgain() { return EcpSignDsa(Number(kDigest), Number(kPrivateKey), Number(), Number(), curve_); }

    Curve curve_{256, EcpStdCurve::Secp256r1};
};

TEST_F(Ecdsa, MatchesRfc6979)
{
    EXPECT_EQ(curve_.Sign(kDigest, kPrivateKey, kK), kR + " " + kS);
    // A stored private key counts without its sign.
    EcpSetKeyPair(Number("-" + std::string(kK)), Point(curve_, kK), 0, curve_);
    Number r, s;
    EXPECT_EQ(EcpSignDsa(Number(kDigest), Number(kPrivateKey), r, s, curve_), kOk);
    EXPECT_EQ(r.Hex() + " " + s.Hex(), kR + " " + kS);

    // Any flag but 0 means the regular pair.
    EcpSetKeyPair(nullptr, Point(curve_, kPrivateKey), -1, curve_);
    EcpSetKeyPair(nullptr, nullptr, 1, curve_);
    EXPECT_EQ(curve_.Record()->regular.public_key->affine, 1);
    EXPECT_TRUE(curve_.Verifies(kDigest, kR, kS));
    EXPECT_FALSE(curve_.Verifies(kK, kR, kS));
}

TEST_F(Ecdsa, NothingVerifiesWithoutAPublicKey)
{
    // Against the point at infinity, (x of e·G, 1) would be a signature of any e.
    const auto forgery_verifies = [&] { return curve_.Verifies(kPrivateKey, kPublicX, "1"); };
    EXPECT_FALSE(forgery_verifies());
    EcpSetKeyPair(nullptr, Point(curve_, kPublicX, kPublicY), 1, curve_);
    EXPECT_TRUE(curve_.Verifies(kDigest, kR, kS));
    EcpSetKeyPair(nullptr, Point(curve_, "0", "0"), 1, curve_);
    EXPECT_FALSE(curve_.Verifies(kDigest, kR, kS));
    EXPECT_FALSE(forgery_verifies());

    EcpSetKeyPair(Number(kPrivateKey), Point(curve_, kPublicX, kPublicY), 1, curve_);
    EcpSetStdCurve(EcpStdCurve::Secp256r1, curve_);
    EXPECT_TRUE(BnIsZero(curve_.Record()->regular.private_key));
    EXPECT_FALSE(curve_.Verifies(kDigest, kR, kS));
    EXPECT_FALSE(forgery_verifies());
}

TEST_F(Ecdsa, AnEphemeralPairSignsOnceAndLeavesNoTrace)
{
    EXPECT_EQ(SignAgain(), kErrEphemeralKey);
    // Either half of the pair alone is refused.
    EcpSetKeyPair(Number(kK), nullptr, 0, curve_);
    EXPECT_EQ(SignAgain(), kErrEphemeralKey);
    EcpSetStdCurve(EcpStdCurve::Secp256r1, curve_);
    EcpSetKeyPair(nullptr, Point(curve_, kK), 0, curve_);
    EXPECT_EQ(SignAgain(), kErrEphemeralKey);
    EcpSetKeyPair(Number(kK), nullptr, 0, curve_);
    EXPECT_EQ(SignAgain(), kOk);
    EXPECT_EQ(SignAgain(), kErrEphemeralKey);

    const auto expect_no_trace = [&](const std::vector<std::string>& secrets) {
        for (const std::string& secret : secrets) {
            ByteVector middle = FromHex(secret.substr(secret.size() - 32, 16));
            std::reverse(middle.begin(), middle.end());
            EXPECT_EQ(ToHex(curve_.Bytes()).find(ToHex(middle)), std::string::npos) << secret;
        }
    };
    Number k_inverse;
    BnModInv(Number(kK), Number(kOrder), k_inverse);
    // The last is (e + d·r)·R mod n, R being 2^256, which gives the private key away too.
    expect_no_trace(
        {kK, kPrivateKey, k_inverse.Hex(), "4b1e05b8f334d94c11b5dfbcb06996779c2cc5a754bf62ff99dfc7522aa2e3d8"});

    // k = (n - 1)/2 and n - 2 are each other's inverses, and inverting either takes one or two divisions, which leave
    // (n - 1)/2 whole among the working numbers. (n - 2 itself looks like the order.)
    const std::string half_order = "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8";
    for (const std::string& k :
         {half_order, std::string("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc63254f")}) {
        curve_.Sign(kDigest, kPrivateKey, k);
        expect_no_trace({half_order});
    }
}

TEST_F(Ecdsa, AZeroComponentIsNoSignature)
{
    // On y² = x³ + x + 1 over GF(23), (17, 3) has the order 7, and its multiples 1 and 2 have x = 17 and 13.
    Curve curve(5);
    SetSmallCurve(curve, "1", "1", "11", "3", "7");
    EXPECT_EQ(curve.Sign("1", "1", "1"), "3 4");
    EXPECT_EQ(curve.Sign("4", "1", "1"), "-178");
    EXPECT_TRUE(EcpPointIsInfinity(curve.Record()->ephemeral.public_key));

    // (0, 1) lies on that curve too, and makes r zero; the pair is then kept.
    EcpSetKeyPair(Number("2"), Point(curve, "0", "1"), 0, curve);
    EXPECT_EQ(EcpSignDsa(Number("1"), Number("1"), Number(), Number(), curve), kErrEphemeralKey);
    EXPECT_FALSE(EcpPointIsInfinity(curve.Record()->ephemeral.public_key));
}

TEST_F(Ecdsa, KeyGenerationDrawsUntilTheKeyIsInRange)
{
    // The order of secp160r1 has 161 bits; the last draw has junk above them.
    Curve curve(160, EcpStdCurve::Secp160r1);
    std::vector<const char*> draws = {"fffffffe0000000000000000000000000000000000000005",
                                      "100000000000000000001f4c8f927aed3ca752257", "0"};
    const RandomBits scripted = [](Word* words, int32_t bits, void* parameter) {
        auto& rest = *static_cast<std::vector<const char*>*>(parameter);
        EXPECT_EQ(bits, 161);
        BnExtGet(nullptr, nullptr, WordsFill(words, 0, 6), Number(rest.at(rest.size() - 1)));
        rest.pop_back();
        return kOk;
    };
    Number private_key(6);
    Point public_key(curve);
    EcpGenKeyPair(private_key, public_key, curve, scripted, &draws);
    EXPECT_EQ(private_key.Hex(), "5");
    EXPECT_EQ(public_key.Hex(), Point(curve, "5").Hex());
}

} // namespace
} // namespace kiv::test
