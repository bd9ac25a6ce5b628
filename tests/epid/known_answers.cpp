// The records of tests/data/group-signature.txt.
#include "epid/known_answers.h"

#include <sstream>
#include <stdexcept>

namespace kiv::epid {
namespace {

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
    Record* record = nullptr;
    for (std::string line; std::getline(text, line);) {
        line = Trimmed(line);
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#')
            continue;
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
    if (at + count > blob.size())
        throw std::out_of_range("beyond the blob's end");
}

} // namespace

ByteVector Record::Hex(const std::string& key) const
{
    return Has(key) ? test::FromHex(values.at(key)) : ByteVector();
}

const std::vector<Record>& Records(const std::string& kind)
{
    static const auto records = ReadFile();
    return records.at(kind);
}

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
    for (const Record& record : Records("verify")) {
        if (record.values.at("status") == "0" && !record.Has("basename") && record.Has("key_list") == with_lists &&
            record.Has("signature_list") == with_lists)
            return Scenario(record);
    }
    throw std::runtime_error("the file has no such valid signature");
}

Status Scenario::Create(OwnedVerifier& verifier, bool compute)
{
    Epid11Verifier* made = nullptr;
    const Status status = Epid11VerifierCreate(OrNull(parameters), OrNull(group), OrNull(key_list),
                                               OrNull(signature_list), OrNull(group_list), compute,
                                               precomputation.empty() ? nullptr : precomputation.data(), &made);
    verifier.reset(made);
    return status;
}

Status Scenario::Verify(const Epid11Verifier& verifier) const
{
    static const uint8_t nothing = 0;
    const auto start = [](const ByteVector& bytes) { return bytes.empty() ? &nothing : bytes.data(); };
    const auto length = [](const ByteVector& bytes) { return static_cast<uint32_t>(bytes.size()); };
    return Epid11Verify(&verifier, start(message), length(message), has_base_name ? start(base_name) : nullptr,
                        length(base_name), start(signature), length(signature));
}

void Patch(ByteVector& blob, size_t at, Bytes bytes)
{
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
    return {p.q12_field->pool_top, p.cubic_field->pool_top, p.gt_field->pool_top,
            p.q3_field->pool_top,  p.p12_field->pool_top,   p.p3_field->pool_top,
            p.g1_curve->pool_top,  p.g2_curve->pool_top,    p.g3_curve->pool_top};
}

} // namespace kiv::epid
