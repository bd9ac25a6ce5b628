// Multiplying an arbitrary point of P-256, from affine coordinates to affine coordinates.
#include "curve_rows.h"

#include "crypto/point.h"

#include <bearssl.h>
#include <mbedtls/ecp.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <array>
#include <random>

namespace kiv::bench {
namespace {

using namespace crypto;

// Four libraries multiply a P-256 point by a scalar behind the same Multiply call, and one
// template turns each of them into an operation for the row. The product overwrites the encoded
// point, so each call feeds the next. Before an operation is handed out, one product is compared
// with BearSSL's. The Mbed TLS operation is also offered to other rows as a yardstick.
constexpr int32_t kBits = 256;
constexpr int32_t kBytes = kBits / 8;

using Scalar = std::array<uint8_t, kBytes>;
/// SEC 1's uncompressed form: the byte 4, then x and y.
using Point = std::array<uint8_t, 1 + 2 * kBytes>;

/// Each library has its curve set up once. A multiplication reads the point and the scalar, and writes the product.
class Ours {
public:
    Ours()
    {
        // The size of the curve's context is asked for at run time, so the buffer must be resized
        // before EcpInit gets it.
        int32_t size = 0;
        EcpGetSize(kBits, &size);
        curve_.resize(size);
        EcpInit(kBits, curve_.data());
        EcpSetStdCurve(EcpStdCurve::Secp256r1, curve_.data());
        EcpPointInit(kBits, point_);
        for (void* number : {x_, y_, k_})
            BnInit(WordsForBits(kBits), number);
    }

    void Multiply(Point& point, const Scalar& k)
    {
        // Byte 0 holds the form and stays as it is, since the product is written back in the same
        // form: x in bytes 1 to 32, y in bytes 33 to 64.
        BnSetOctStr(&point[1], kBytes, x_);
        BnSetOctStr(&point[1 + kBytes], kBytes, y_);
        BnSetOctStr(k.data(), kBytes, k_);
        EcpSetPoint(x_, y_, point_, curve_.data());
        CheckResult check;
        EcpCheckPoint(point_, &check, curve_.data());
        // This check runs in every call, so its cost is part of our measured time.
        Require(check == CheckResult::Valid, "the point is on the curve");
        EcpMulPointScalar(point_, k_, point_, curve_.data());
        EcpGetPoint(x_, y_, point_, curve_.data());
        BnGetOctStr(&point[1], kBytes, x_);
        BnGetOctStr(&point[1 + kBytes], kBytes, y_);
    }

private:
    using Number = uint8_t[BnSize(WordsForBits(kBits))];

    std::vector<uint8_t> curve_;
    uint8_t point_[EcpPointSize(kBits)];
    Number x_, y_, k_;
};

class MbedTls {
public:
    MbedTls()
    {
        mbedtls_ecp_group_init(&group_);
        mbedtls_ecp_group_load(&group_, MBEDTLS_ECP_DP_SECP256R1);
        mbedtls_ecp_point_init(&point_);
        mbedtls_mpi_init(&k_);
    }

    void Multiply(Point& point, const Scalar& k)
    {
        size_t length = 0;
        mbedtls_ecp_point_read_binary(&group_, &point_, point.data(), point.size());
        mbedtls_mpi_read_binary(&k_, k.data(), k.size());
        mbedtls_ecp_mul(&group_, &point_, &k_, &point_, nullptr, nullptr);
        mbedtls_ecp_point_write_binary(&group_, &point_, MBEDTLS_ECP_PF_UNCOMPRESSED, &length, point.data(),
                                       point.size());
    }

private:
    mbedtls_ecp_group group_;
    mbedtls_ecp_point point_;
    mbedtls_mpi k_;
};

struct BearSsl {
    static void Multiply(Point& point, const Scalar& k)
    {
        // BearSSL works in place on the encoded point, so there is no state to set up and the
        // method can be static.
        br_ec_p256_m31.mul(point.data(), point.size(), k.data(), k.size(), BR_EC_secp256r1);
    }
};

class OpenSsl {
public:
    void Multiply(Point& point, const Scalar& k)
    {
        EC_POINT_oct2point(group_, point_, point.data(), point.size(), context_);
        BN_bin2bn(k.data(), kBytes, k_);
        // The null is the scalar for the generator: without it, only k times the point is
        // computed.
        EC_POINT_mul(group_, product_, nullptr, point_, k_, context_);
        EC_POINT_point2oct(group_, product_, POINT_CONVERSION_UNCOMPRESSED, point.data(), point.size(), context_);
    }

private:
    // Members are initialised in the order of their declaration, so the group must stay ahead of
    // the two points made from it.
    EC_GROUP* group_ = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    EC_POINT* point_ = EC_POINT_new(group_);
    EC_POINT* product_ = EC_POINT_new(group_);
    BIGNUM* k_ = BN_new();
    BN_CTX* context_ = BN_CTX_new();
};

/// A scalar of full length below the order.
Scalar RandomScalar(std::mt19937& random)
{
    Scalar k;
    // Passed by reference, so that the caller's generator moves on. A copy would yield the same
    // scalar at every call.
    std::generate(k.begin(), k.end(), std::ref(random));
    // The set top bit gives the full 256 bits. The cleared low bit keeps the first byte at 0xFE or
    // less, below the order's first byte of 0xFF. For example, 0x13 becomes 0x92, and 0x7F becomes
    // 0xFE.
    k[0] = (k[0] | 0x80) & 0xFE;
    return k;
}

/// Multiplies each product again by a new scalar, so that no branch predictor can learn the work.
template <class Library>
Operation Multiplications()
{
    // There is one object for each library type, set up before any timing. The returned lambda can
    // use it without a capture because it is static.
    static Library library;
    // The default seed is fixed, so every library gets the same start point and the same series of
    // scalars.
    std::mt19937 random;
    const Scalar start = RandomScalar(random);
    Point point;
    br_ec_p256_m31.mulgen(point.data(), start.data(), start.size(), BR_EC_secp256r1);

    const Scalar k = RandomScalar(random);
    Point expected = point;
    BearSsl::Multiply(expected, k);
    library.Multiply(point, k);
    Require(point == expected, "the products agree");
    // The operation owns its copies of the point and the generator and changes both at each call,
    // hence `mutable`.
    return [point, random]() mutable { library.Multiply(point, RandomScalar(random)); };
}

const Registration kP256Mul("p256_mul", [](Row& row) {
    row.Target(2.0);
    row.Ours(Multiplications<Ours>());
    row.Peer("Mbed TLS", Multiplications<MbedTls>());
    row.Beside("BearSSL m31", Multiplications<BearSsl>());
    row.Beside("OpenSSL", Multiplications<OpenSsl>());
});

} // namespace

Operation MbedTlsP256Multiplication()
{
    return Multiplications<MbedTls>();
}

} // namespace kiv::bench
