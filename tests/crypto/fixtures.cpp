// Numbers, points and curves for tests.
#include "fixtures.h"

#include <cstdio>

namespace kiv::test {

// The text goes through whole octets, so an odd count of digits gets a zero in front: "-123" loses
// its minus, becomes "0123" and is stored as 0x123. The octets carry the magnitude alone, which is
// why the sign is set last.
Number::Number(const std::string& hex, int32_t room) : Number(room)
{
    const bool negative = hex.starts_with('-');
    std::string digits = hex.substr(negative);
    if (digits.size() % 2 != 0)
        digits.insert(0, "0");
    const ByteVector octets = FromHex(digits);
    BnSetOctStr(octets.data(), Length(octets), *this);
    if (negative)
        Record()->sign = Sign::Negative;
}

std::string Number::Hex() const
{
    const BigNum* number = Record();
    std::string text = number->sign == Sign::Negative ? "-" : "";
    // Words are stored lowest first. Those below the top one need all eight digits, or the words
    // {5, 1} would read "15" and not "100000005".
    for (int32_t i = number->length - 1; i >= 0; --i) {
        char digits[9];
        std::snprintf(digits, sizeof digits, i == number->length - 1 ? "%x" : "%08x", number->value[i]);
        text += digits;
    }
    return text;
}

void Curve::MakeGeneric()
{
    // The parameters are copied out first, because EcpSetCurve then writes to the very state they
    // came from.
    Number p, a, b, gx, gy, order;
    Word cofactor = 0;
    EcpGetCurve(p, a, b, gx, gy, order, &cofactor, *this);
    EcpSetCurve(p, a, b, gx, gy, order, cofactor, *this);
}

std::string Curve::Sign(const std::string& digest, const std::string& private_key, const std::string& k)
{
    // Flag 0 stores k and k·G as the ephemeral pair that EcpSignDsa takes its k from.
    EcpSetKeyPair(Number(k), Point(*this, k), 0, *this);
    Number r(Record()->order->length), s(Record()->order->length);
    const Status status = EcpSignDsa(Number(digest), Number(private_key), r, s, *this);
    return status == kOk ? r.Hex() + " " + s.Hex() : std::to_string(status);
}

bool Curve::Verifies(const std::string& digest, const std::string& r, const std::string& s)
{
    // Starts as a verdict that the second check below rejects, so a call that leaves it unwritten
    // fails the test.
    auto result = CheckResult::PointsDiffer;
    EXPECT_EQ(EcpVerifyDsa(Number(digest), Number(r), Number(s), &result, *this), kOk);
    EXPECT_TRUE(result == CheckResult::Valid || result == CheckResult::InvalidSignature);
    return result == CheckResult::Valid;
}

std::string Point::Hex() const
{
    Number x(WordsForBits(curve_.bits)), y(WordsForBits(curve_.bits));
    EcpGetPoint(x, y, *this, curve_);
    return x.Hex() + " " + y.Hex();
}

CheckResult Point::Check() const
{
    CheckResult result;
    EcpCheckPoint(*this, &result, curve_);
    return result;
}

bool Point::Equals(const void* other) const
{
    CheckResult result;
    EcpComparePoint(*this, other, &result, curve_);
    EXPECT_TRUE(result == CheckResult::PointsEqual || result == CheckResult::PointsDiffer);
    return result == CheckResult::PointsEqual;
}

} // namespace kiv::test
