// Contexts, numbers, points and curves for tests, each in a buffer of exactly the reported size at an odd address.
#pragma once

#include "crypto/ecdsa.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::test {

using namespace crypto;

template <class Container>
int32_t Length(const Container& container)
{
    return static_cast<int32_t>(container.size());
}

/// Starts one byte past a multiple of 16, so that a record needs all of its slack, and ends where its allocation
/// does, so that AddressSanitizer sees the first byte too many. It is not zeroed.
class Context {
public:
    template <class GetSize, class... Arguments>
    explicit Context(GetSize get_size, Arguments... arguments)
    {
        get_size(arguments..., &size_);
        block_ = static_cast<uint8_t*>(operator new(size_ + 1, kAlignment));
        std::fill_n(block_, size_ + 1, 0xA5);
    }
    Context(const Context&) = delete;
    ~Context() { operator delete(block_, kAlignment); }

    operator void*() const { return block_ + 1; }
    std::span<const uint8_t> Bytes() const { return {block_ + 1, static_cast<size_t>(size_)}; }

private:
    static constexpr std::align_val_t kAlignment{16};
    int32_t size_ = 0;
    uint8_t* block_;
};

/// Numbers are written in lower-case hexadecimal without leading zeros, after a minus if they are negative.
class Number : public Context {
public:
    /// Enough for the product of two numbers of P-521.
    static constexpr int32_t kAmpleRoom = 36;

    explicit Number(int32_t room = kAmpleRoom) : Context(BnGetSize, room) { BnInit(room, *this); }
    explicit Number(const std::string& hex, int32_t room = kAmpleRoom);

    BigNum* Record() const { return Locate<BigNum>(static_cast<void*>(*this)); }
    /// Shows an untrimmed length or a negative zero, so that comparing texts checks those too.
    std::string Hex() const;
};

class Curve : public Context {
public:
    explicit Curve(int32_t size) : Context(EcpGetSize, size), bits(size) { EcpInit(bits, *this); }
    Curve(int32_t size, EcpStdCurve id) : Curve(size) { EXPECT_EQ(EcpSetStdCurve(id, *this), kOk); }

    EcpState* Record() const { return Locate<EcpState>(static_cast<void*>(*this)); }
    /// Sets the same parameters again as an arbitrary curve, and so with the generic methods.
    void MakeGeneric();
    /// Signs with k as the ephemeral private key, and answers "r s" or the status.
    std::string Sign(const std::string& digest, const std::string& private_key, const std::string& k);
    bool Verifies(const std::string& digest, const std::string& r, const std::string& s);

    const int32_t bits;
};

class Point : public Context {
public:
    explicit Point(const Curve& curve) : Context(EcpPointGetSize, curve.bits), curve_(curve)
    {
        EcpPointInit(curve.bits, *this);
    }
    Point(const Curve& curve, const std::string& x, const std::string& y) : Point(curve)
    {
        EcpSetPoint(Number(x), Number(y), *this, curve);
    }
    /// k·G
    Point(const Curve& curve, const std::string& k) : Point(curve)
    {
        EcpMulPointScalar(curve.Record()->base_point, Number(k), *this, curve);
    }

    EcpPoint* Record() const { return Locate<EcpPoint>(static_cast<void*>(*this)); }
    /// "x y"
    std::string Hex() const;
    CheckResult Check() const;
    bool Equals(const void* other) const;

private:
    const Curve& curve_;
};

struct NamedCurve {
    const char* name;
    EcpStdCurve id;
    int32_t bits;
};

/// Under OpenSSL's names.
inline constexpr NamedCurve kCurves[] = {
    {"secp112r1", EcpStdCurve::Secp112r1, 112},  {"secp112r2", EcpStdCurve::Secp112r2, 112},
    {"secp128r1", EcpStdCurve::Secp128r1, 128},  {"secp128r2", EcpStdCurve::Secp128r2, 128},
    {"secp160r1", EcpStdCurve::Secp160r1, 160},  {"secp160r2", EcpStdCurve::Secp160r2, 160},
    {"prime192v1", EcpStdCurve::Secp192r1, 192}, {"secp224r1", EcpStdCurve::Secp224r1, 224},
    {"prime256v1", EcpStdCurve::Secp256r1, 256}, {"secp384r1", EcpStdCurve::Secp384r1, 384},
    {"secp521r1", EcpStdCurve::Secp521r1, 521},
};

} // namespace kiv::test
