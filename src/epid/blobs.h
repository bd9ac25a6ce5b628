// The kinds of key material, and the header with which each blob begins.
#pragma once

#include "support/bytes.h"

#include <cstdlib>

namespace kiv::epid {

enum class Epid11BlobType : uint32_t {
    ParameterCertificate = 0,
    GroupPrivateKey = 2,
    MemberPrivateKey = 3,
    CompressedMemberPrivateKey = 4,
    BasicSignature = 5,
    PrecomputedSignature = 6,
    MemberPrecomputation = 7,
    VerifierPrecomputation = 8,
    RootVerifyKey = 9,
    RootSignKey = 10,
    Signature = 11,
    GroupCertificate = 12,
    KeyRevocationList = 13,
    SignatureRevocationList = 14,
    GroupRevocationList = 15,
    MemberPartialKey = 16,
    PrngState = 17,
    UsedGroupIds = 18,
    AllowedNames = 19,
    RekeySeed = 20,
    CompressedRekeySeed = 21,
};

inline constexpr uint16_t kBlobVersion = 1;
inline constexpr int kBlobHeaderBytes = 4;
inline constexpr int kGroupIdBytes = 4;
/// Certificates and lists end with the issuer's signature.
inline constexpr int kIssuerSignatureBytes = 64;

/// Takes fields one after another from bytes whose length is settled beforehand: a fixed layout, or a size that was
/// checked. To read past them is a fault of this library, never of the input, and ends the program.
class FieldReader {
public:
    FieldReader(const uint8_t* bytes, size_t size) : reader_({bytes, size}) {}

    Bytes Take(size_t count)
    {
        Bytes taken;
        Require(reader_.Take(count, taken));
        return taken;
    }

    template <std::unsigned_integral Integer>
    Integer Read()
    {
        Integer value = 0;
        Require(reader_.Read(value));
        return value;
    }

private:
    static void Require(bool fits)
    {
        if (!fits)
            std::abort();
    }

    ByteReader reader_;
};

struct BlobHeader {
    explicit BlobHeader(const uint8_t* blob)
    {
        FieldReader reader(blob, kBlobHeaderBytes);
        version = reader.Read<uint16_t>();
        type = static_cast<Epid11BlobType>(reader.Read<uint16_t>());
    }

    bool IsCurrent(Epid11BlobType expected) const { return type == expected && version == kBlobVersion; }

    uint16_t version;
    Epid11BlobType type;
};

} // namespace kiv::epid
