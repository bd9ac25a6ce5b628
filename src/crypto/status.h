// The status codes and check results that the primitives and the group-signature mathematics share.
#pragma once

#include <cstdint>

namespace kiv::crypto {

/// 0 for success, negative for failure.
using Status = int32_t;

inline constexpr Status kOk = 0;
/// A point to be written fails its check.
inline constexpr Status kErrInvalidPoint = -2;
/// A working element could not be allocated.
inline constexpr Status kErrElementAllocation = -4;
inline constexpr Status kErrBadArgument = -5;
/// A number does not fit the fixed-length octet string, or that length is not the element's.
inline constexpr Status kErrSize = -6;
/// Division by the zero polynomial.
inline constexpr Status kErrDivisionByZero = -10;
/// The result does not fit the destination's room.
inline constexpr Status kErrOutOfRange = -11;
/// A point that was read is not in its group.
inline constexpr Status kErrNotInGroup = -17;
/// No inverse exists, or the modulus is not acceptable.
inline constexpr Status kErrNotInvertible = -118;
/// The octet buffer is too short for the number.
inline constexpr Status kErrBufferTooShort = -119;
inline constexpr Status kErrUnknownCurve = -172;
/// The ephemeral key pair gives no signature: it is missing, or r or s came out zero.
inline constexpr Status kErrEphemeralKey = -178;
/// A non-revoked proof is missing or fails.
inline constexpr Status kErrSignatureRevoked = -986;
inline constexpr Status kErrGroupRevoked = -987;
/// No acceptable value came up within the bounded number of tries.
inline constexpr Status kErrTooManyTries = -990;
/// An allocation failed, or a caller's buffer is too small.
inline constexpr Status kErrNoMemory = -992;
inline constexpr Status kErrNullPointer = -993;
/// Opening, reading, writing or closing a key-material file failed.
inline constexpr Status kErrFile = -994;
/// A blob's version, id or length is wrong, or a hash is not 32 bytes long.
inline constexpr Status kErrMalformed = -995;
inline constexpr Status kErrPrivateKeyRevoked = -997;
/// The recomputed challenge differs from the signature's.
inline constexpr Status kErrChallengeMismatch = -998;
inline constexpr Status kErrUnspecified = -1000;

/// The verdict of an operation that tests something; its status is then `kOk` whatever the verdict.
enum class CheckResult : uint32_t {
    Valid = 0,
    ZeroDiscriminant = 3,
    /// The order times the base point is not the point at infinity.
    WrongOrder = 5,
    NotInSubgroup = 12,
    AtInfinity = 13,
    NotOnCurve = 14,
    PointsEqual = 15,
    PointsDiffer = 16,
    InvalidSignature = 17,
};

} // namespace kiv::crypto
