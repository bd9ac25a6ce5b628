// The records of tests/data/group-signature.txt, for the tests, the fuzzers and the benchmark.
#pragma once

#include "epid/verifier.h"
#include "support/files.h"

#include <map>

namespace kiv::epid {

using test::ByteVector;

/// One bracketed section of the file.
struct Record {
    /// A hexadecimal value; empty when the record has none.
    ByteVector Hex(const std::string& key) const;
    bool Has(const std::string& key) const { return values.count(key) != 0; }

    std::map<std::string, std::string> values;
};

/// The sections of one kind, in order. Throws when there is none.
const std::vector<Record>& Records(const std::string& kind);

/// Null for an empty blob.
inline const uint8_t* OrNull(const ByteVector& blob)
{
    return blob.empty() ? nullptr : blob.data();
}

/// All that one verification needs. An empty list or precomputation is an absent one.
struct Scenario {
    explicit Scenario(const Record& verify);

    /// One that is to verify, without a base name, and with either both revocation lists or none. Whether the lists
    /// have entries is up to the file.
    static Scenario Valid(bool with_lists);

    Status Create(OwnedVerifier& verifier, bool compute = false);
    Status Verify(const Epid11Verifier& verifier) const;
    bool HasProofs() const { return signature.size() >= kProofsOffset + kProofBytes; }

    ByteVector parameters, group, precomputation, key_list, signature_list, group_list;
    ByteVector message, base_name, signature;
    bool has_base_name;
};

/// The scenarios of the records that are to verify. Throws when there is none.
const std::vector<Scenario>& ValidScenarios();

/// Where fields begin in the blobs.
namespace offset {
inline constexpr size_t kVersion = 1, kType = 3, kGroupId = 4;
inline constexpr size_t kP12 = 4, kQ12 = 36, kA12 = 72, kCoeff0 = 136, kQnr = 232, kOrderG2 = 264, kP3 = 360, kQ3 = 392;
inline constexpr size_t kA3 = 428, kG1 = 492, kG2 = 556, kG3 = 748;
inline constexpr size_t kH1 = 8, kW = 136;
inline constexpr size_t kGroupListCount = 8, kListCount = 12, kListEntries = 16;
inline constexpr size_t kB = 4, kK = 68, kT1 = 132, kT2 = 196, kC = 260, kSx = 302, kSy = 334, kSf = 366, kSa = 441;
inline constexpr size_t kSb = 473, kSalpha = 505, kSbeta = 537, kProofCount = 573;
} // namespace offset

/// Overwrites part of a blob; throws when that does not fit.
void Patch(ByteVector& blob, size_t at, Bytes bytes);
void PatchCount(ByteVector& blob, size_t at, uint32_t count);
ByteVector Slice(const ByteVector& blob, size_t at, size_t count);

/// The tops of all the pools of a parameter record.
std::vector<const Word*> PoolTops(const Epid11Params& params);

} // namespace kiv::epid
