// The records of tests/data/group-signature.txt.
#include "epid/known_answers.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace kiv::epid {
namespace {

// Takes spaces and carriage returns off both ends, so files with either kind of line end read
// alike. For " a b \r" the first kept index is 1 and the last is 3, which gives "a b". A blank
// text is answered early, since `substr` would throw for `npos`.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \r");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \r") + 1 - first);
}

std::map<std::string, std::vector<Record>> ReadFile()
{
    const ByteVector bytes = test::ReadBytes(test::DataPath("group-signature.txt"));
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::vector<Record>> records;
    // Points into a vector that may move its records when it grows, but each growth sets it anew,
    // and a map leaves its vectors where they are.
    Record* record = nullptr;
    for (std::string line; std::getline(text, line);) {
        line = Trimmed(line);
        // Only the first sign divides the line, so "a = b=c" gives the key "a" and the value
        // "b=c".
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#')
            continue;
        // Each heading opens a new record, so sections of one kind gather in the order of the
        // file. For "[setup]", 7 characters long, the 5 between the brackets are the kind. A key
        // that repeats within a section keeps its last value, and a value ahead of the first
        // heading is refused.
        if (line[0] == '[')
            record = &records[line.substr(1, line.size() - 2)].emplace_back();
        else if (record && equals != std::string::npos)
            record->values[Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
        else
            throw std::runtime_error("not a line of a record: " + line);
    }
    return records;
}

void RequireRoom(const ByteVector& blob, size_t at, size_t count)
{
    // A range that stops exactly at the end still fits.
    if (at + count > blob.size())
        throw std::out_of_range("beyond the blob's end");
}

/// For the group of the certificate; the revision and the count are 0.
ByteVector EmptyList(Epid11BlobType type, const ByteVector& group)
{
    ByteVector list = Slice(group, 0, offset::kGroupId + kGroupIdBytes);
    list[offset::kType] = static_cast<uint8_t>(type);
    // The octets that `resize` adds are zeros, so the place of the issuer's signature holds zeros
    // as well.
    list.resize(offset::kListEntries + kIssuerSignatureBytes);
    return list;
}

} // namespace

ByteVector Record::Hex(const std::string& key) const
{
    return Has(key) ? test::FromHex(values.at(key)) : ByteVector();
}

const std::vector<Record>& Records(const std::string& kind)
{
    // Read at the first call and kept to the end of the program, so the references handed out stay
    // valid.
    static const auto records = ReadFile();
    return records.at(kind);
}

// Lists, message and signature differ from record to record, while the certificates come from the
// one setup record. `has_base_name` keeps an empty base name apart from a missing one, which the
// octets alone can't tell.
Scenario::Scenario(const Record& verify)
    : key_list(verify.Hex("key_list")),
      signature_list(verify.Hex("signature_list")),
      message(verify.Hex("message")),
      base_name(verify.Hex("basename")),
      signature(verify.Hex("signature")),
      has_base_name(verify.Has("basename"))
{
    const Record& setup = Records("setup").front();
    parameters = setup.Hex("parameters");
    group = setup.Hex("group");
    precomputation = setup.Hex("precomputation");
}

Scenario Scenario::Valid(bool with_lists)
{
    // Any will do, since a signature still holds without its base name, and without its proofs when there is no list.
    const auto rank = [](const Scenario& s) { return std::tuple(s.HasProofs(), !s.has_base_name, s.key_list.size()); };
    // Tuples compare from the left: having proofs outweighs lacking a base name, and that
    // outweighs a longer key list. Among equals the first in the file wins.
    Scenario scenario = *std::max_element(ValidScenarios().begin(), ValidScenarios().end(),
                                          [&](const Scenario& a, const Scenario& b) { return rank(a) < rank(b); });
    scenario.has_base_name = false;
    scenario.base_name.clear();
    if (!with_lists) {
        scenario.key_list.clear();
        scenario.signature_list.clear();
        scenario.signature.resize(kBasicSignatureBytes);
        return scenario;
    }
    if (scenario.key_list.empty())
        scenario.key_list = EmptyList(Epid11BlobType::KeyRevocationList, scenario.group);
    if (scenario.signature_list.empty()) {
        // A list without entries asks for no proofs, so the signature has to end where they would
        // begin. `resize` cuts them off, or adds zeros to a signature that ends earlier.
        scenario.signature_list = EmptyList(Epid11BlobType::SignatureRevocationList, scenario.group);
        scenario.signature.resize(kProofsOffset);
    }
    return scenario;
}

Status Scenario::Create(OwnedVerifier& verifier, bool compute)
{
    // Starts as null, so that `verifier` ends up empty if the call fails without setting it.
    // Whatever `verifier` held before is released by the reset.
    Epid11Verifier* made = nullptr;
    const Status status = Epid11VerifierCreate(OrNull(parameters), OrNull(group), OrNull(key_list),
                                               OrNull(signature_list), OrNull(group_list), compute,
                                               precomputation.empty() ? nullptr : precomputation.data(), &made);
    verifier.reset(made);
    return status;
}

Status Scenario::Verify(const Epid11Verifier& verifier) const
{
    // Gives empty inputs a pointer that is not null, with a length of 0. Null is thus left to mean
    // one thing here, that there is no base name.
    static const uint8_t nothing = 0;
    const auto start = [](const ByteVector& bytes) { return bytes.empty() ? &nothing : bytes.data(); };
    const auto length = [](const ByteVector& bytes) { return static_cast<uint32_t>(bytes.size()); };
    return Epid11Verify(&verifier, start(message), length(message), has_base_name ? start(base_name) : nullptr,
                        length(base_name), start(signature), length(signature));
}

const std::vector<Scenario>& ValidScenarios()
{
    static const std::vector<Scenario> scenarios = [] {
        std::vector<Scenario> valid;
        for (const Record& record : Records("verify")) {
            // Compares the text, so only a plain "0" counts as valid. A record without a status
            // throws.
            if (record.values.at("status") == "0")
                valid.emplace_back(record);
        }
        // `Scenario::Valid` dereferences the largest element, which an empty vector does not have.
        if (valid.empty())
            throw std::runtime_error("the file has no valid signature");
        return valid;
    }();
    return scenarios;
}

void Patch(ByteVector& blob, size_t at, Bytes bytes)
{
    // Checked before the copy, so a patch that throws leaves the blob as it was.
    RequireRoom(blob, at, bytes.size());
    std::copy(bytes.begin(), bytes.end(), blob.data() + at);
}

void PatchCount(ByteVector& blob, size_t at, uint32_t count)
{
    uint8_t bytes[sizeof count];
    ByteWriter(bytes).U32(count);
    Patch(blob, at, bytes);
}

ByteVector Slice(const ByteVector& blob, size_t at, size_t count)
{
    RequireRoom(blob, at, count);
    return {blob.data() + at, blob.data() + at + count};
}

std::vector<const Word*> PoolTops(const Epid11Params& p)
{
    // The order is fixed, so two answers for the same parameters can be compared as whole vectors,
    // as `WithGroups` does around each test.
    return {p.q12_field->pool_top, p.cubic_field->pool_top, p.gt_field->pool_top,
            p.q3_field->pool_top,  p.p12_field->pool_top,   p.p3_field->pool_top,
            p.g1_curve->pool_top,  p.g2_curve->pool_top,    p.g3_curve->pool_top};
}

} // namespace kiv::epid
