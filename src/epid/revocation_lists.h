// The layout of the three revocation lists.
#pragma once

#include "epid/blobs.h"
#include "epid/octets.h"

namespace kiv::epid {

/// A view of a list that is as long as its count says. Only the lists of keys and of signatures belong to one group.
template <int EntryBytes, bool OfOneGroup>
class RevocationList {
public:
    explicit RevocationList(const uint8_t* blob) : blob_(blob)
    {
        FieldReader reader(blob, kHeadBytes);
        reader.Take(kBlobHeaderBytes);
        group_id_ = reader.Take(OfOneGroup ? kGroupIdBytes : 0);
        version_ = reader.Read<uint32_t>();
        count_ = reader.Read<uint32_t>();
    }

    Bytes GroupId() const { return group_id_; }
    uint32_t Version() const { return version_; }
    uint32_t Count() const { return count_; }

    /// With the issuer's signature that ends the list.
    uint64_t Size() const { return kHeadBytes + uint64_t{count_} * EntryBytes + kIssuerSignatureBytes; }

    /// For a list whose `Size` is known to be possible.
    FieldReader Entries() const { return {blob_ + kHeadBytes, size_t{count_} * EntryBytes}; }

private:
    static constexpr int kHeadBytes = kBlobHeaderBytes + (OfOneGroup ? kGroupIdBytes : 0) + 2 * sizeof(uint32_t);

    const uint8_t* blob_;
    Bytes group_id_;
    uint32_t version_;
    uint32_t count_;
};

/// Each entry is a revoked private value f.
using KeyList = RevocationList<kFieldBytes, true>;
/// Each entry is the points B and K of a revoked signature.
using SignatureList = RevocationList<2 * kPointBytes, true>;
/// Each entry is the id of a revoked group.
using GroupList = RevocationList<kGroupIdBytes, false>;

} // namespace kiv::epid
