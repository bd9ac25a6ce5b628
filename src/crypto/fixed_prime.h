// Arithmetic modulo the six standard primes whose form allows reduction by additions and subtractions alone.
// Not constant-time: the last step of each operation branches on the value.
#pragma once

#include "crypto/bignum.h"
#include "crypto/word_constant.h"

namespace kiv::crypto {

/// 2^128 - 2^97 - 1
inline constexpr WordConstant kP128 = "FFFFFFFDFFFFFFFFFFFFFFFFFFFFFFFF";
/// 2^192 - 2^64 - 1
inline constexpr WordConstant kP192 = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFF";
/// 2^224 - 2^96 + 1
inline constexpr WordConstant kP224 = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000001";
/// 2^256 - 2^224 + 2^192 + 2^96 - 1
inline constexpr WordConstant kP256 = "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF";
/// 2^384 - 2^128 - 2^96 + 2^32 - 1
inline constexpr WordConstant kP384 =
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFF";
/// 2^521 - 1
inline constexpr WordConstant kP521 = "01FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                      "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

/// Elements are plain residues below the prime, with zero words from their length up to the prime's; every result is
/// such an element again, and may be an operand.
template <const WordConstant& Prime>
struct FixedPrime {
    static constexpr int32_t kWords = Prime.length;

    static void Add(const BigNum* a, const BigNum* b, BigNum* r);
    static void Sub(const BigNum* a, const BigNum* b, BigNum* r);
    static void Mul(const BigNum* a, const BigNum* b, BigNum* r);
    static void Sqr(const BigNum* a, BigNum* r);
    static void Halve(const BigNum* a, BigNum* r);

    /// Reduces a product of 2·kWords words into the low kWords, and leaves the word above them zero.
    static void Reduce(Word* product);
};

extern template struct FixedPrime<kP128>;
extern template struct FixedPrime<kP192>;
extern template struct FixedPrime<kP224>;
extern template struct FixedPrime<kP256>;
extern template struct FixedPrime<kP384>;
extern template struct FixedPrime<kP521>;

inline constexpr auto P128Add = FixedPrime<kP128>::Add;
inline constexpr auto P128Sub = FixedPrime<kP128>::Sub;
inline constexpr auto P128Sqr = FixedPrime<kP128>::Sqr;
inline constexpr auto P128Mul = FixedPrime<kP128>::Mul;
inline constexpr auto P128Reduce = FixedPrime<kP128>::Reduce;

inline constexpr auto P192Add = FixedPrime<kP192>::Add;
inline constexpr auto P192Sub = FixedPrime<kP192>::Sub;
inline constexpr auto P192Sqr = FixedPrime<kP192>::Sqr;
inline constexpr auto P192Mul = FixedPrime<kP192>::Mul;
inline constexpr auto P192Reduce = FixedPrime<kP192>::Reduce;

inline constexpr auto P224Add = FixedPrime<kP224>::Add;
inline constexpr auto P224Sub = FixedPrime<kP224>::Sub;
inline constexpr auto P224Sqr = FixedPrime<kP224>::Sqr;
inline constexpr auto P224Mul = FixedPrime<kP224>::Mul;
inline constexpr auto P224Reduce = FixedPrime<kP224>::Reduce;

inline constexpr auto P256Add = FixedPrime<kP256>::Add;
inline constexpr auto P256Sub = FixedPrime<kP256>::Sub;
inline constexpr auto P256Sqr = FixedPrime<kP256>::Sqr;
inline constexpr auto P256Mul = FixedPrime<kP256>::Mul;
inline constexpr auto P256Reduce = FixedPrime<kP256>::Reduce;

inline constexpr auto P384Add = FixedPrime<kP384>::Add;
inline constexpr auto P384Sub = FixedPrime<kP384>::Sub;
inline constexpr auto P384Sqr = FixedPrime<kP384>::Sqr;
inline constexpr auto P384Mul = FixedPrime<kP384>::Mul;
inline constexpr auto P384Reduce = FixedPrime<kP384>::Reduce;

inline constexpr auto P521Add = FixedPrime<kP521>::Add;
inline constexpr auto P521Sub = FixedPrime<kP521>::Sub;
inline constexpr auto P521Sqr = FixedPrime<kP521>::Sqr;
inline constexpr auto P521Mul = FixedPrime<kP521>::Mul;
inline constexpr auto P521Reduce = FixedPrime<kP521>::Reduce;

} // namespace kiv::crypto
