// The validity period of a certificate.
#include "keyexchange/x509_parser.h"

namespace kiv {
namespace {

constexpr size_t kPairBytes = 2;
constexpr size_t kMonthToMinuteBytes = 8;
constexpr size_t kOffsetBytes = 5; // +hhmm

/// The next two characters as a decimal number; 0 when the text has ended.
uint32_t ReadPair(ByteReader& text)
{
    uint8_t tens = 0, ones = 0;
    if (!text.Read(tens) || !text.Read(ones))
        return 0;
    return static_cast<uint32_t>((tens - '0') * 10 + (ones - '0'));
}

/// All that follows the year: MMDDhhmm, the seconds if any, then Z or an offset.
X509Error ParseAfterYear(Bytes text, X509Time& time)
{
    X509_TRY(
        X509Require(text.size() > kMonthToMinuteBytes && text.size() <= kMonthToMinuteBytes + kPairBytes + kOffsetBytes,
                    X509Error::LengthMismatch));
    const uint8_t sign = text.last(kOffsetBytes).front();
    const bool hasOffset = sign == '+' || sign == '-';
    const bool isUtc = text.back() == 'Z';
    X509_TRY(X509Require(hasOffset != isUtc, X509Error::BadValue));

    ByteReader clock(text.first(text.size() - (hasOffset ? kOffsetBytes : 1)));
    X509_TRY(
        X509Require(clock.Remaining() == kMonthToMinuteBytes || clock.Remaining() == kMonthToMinuteBytes + kPairBytes,
                    X509Error::LengthMismatch));
    time.month = ReadPair(clock);
    time.day = ReadPair(clock);
    time.hour = ReadPair(clock);
    time.minute = ReadPair(clock);
    time.second = ReadPair(clock);

    ByteReader offset(text.last(hasOffset ? kOffsetBytes - 1 : 0));
    time.offsetHours = ReadPair(offset);
    time.offsetMinutes = ReadPair(offset);
    time.offsetIsPositive = sign == '+';
    time.isUtc = isUtc;
    return X509Error::None;
}

X509Error X509ParseUtcTime(ByteReader text, X509Time& time)
{
    // The two digits name the years 1950 to 2049 (RFC 5280, 4.1.2.5.1).
    const uint32_t year = ReadPair(text);
    time.year = year + (year < 50 ? 2000 : 1900);
    return ParseAfterYear(text.Rest(), time);
}

X509Error X509ParseGeneralizedTime(ByteReader text, X509Time& time)
{
    // Earlier dates have to be written as UTCTime (RFC 5280, 4.1.2.5).
    constexpr uint32_t kFirstYear = 2050;

    const uint32_t century = ReadPair(text);
    time.year = century * 100 + ReadPair(text);
    X509_TRY(ParseAfterYear(text.Rest(), time));
    return X509Require(time.year >= kFirstYear, X509Error::BadValue);
}

X509Error X509ParseTime(ByteReader& cursor, X509Time& time)
{
    DerElement element;
    X509_TRY(DerReadTlvHeader(cursor, element));
    switch (element.tag) {
    case DerTag::UtcTime:
        return X509ParseUtcTime(ByteReader(element.value), time);
    case DerTag::GeneralizedTime:
        return X509ParseGeneralizedTime(ByteReader(element.value), time);
    default:
        return X509Error::UnexpectedTag;
    }
}

} // namespace

X509Error X509ParseValidity(X509ParseContext& context)
{
    ByteReader times;
    X509_TRY(DerEnter(context.cursor, DerTag::Sequence, times));
    X509_TRY(X509ParseTime(times, context.record().notBefore));
    X509_TRY(X509ParseTime(times, context.record().notAfter));
    return DerExpectEnd(times);
}

} // namespace kiv
