// Group signatures, their messages and base names, against sound verifiers: none that was changed may pass.
// The input's first byte chooses a valid signature, and in its top bit a non-revoked proof alone; edits follow.
#include "group_edits.h"

#include "epid/objects.h"

namespace {

using namespace kiv;
using namespace kiv::epid;
using namespace kiv::epid::offset;

constexpr auto kSignature = &Scenario::signature;
constexpr size_t kProofScalars = kProofsOffset + kPointBytes;

constexpr EditableField kFields[] = {
    {kSignature, 0, 0, Holds::FreeBytes},
    {&Scenario::message, 0, 0, Holds::FreeBytes},
    {&Scenario::base_name, 0, 0, Holds::FreeBytes},
    {kSignature, kB, kPointBytes, Holds::G3Point},
    {kSignature, kK, kPointBytes, Holds::G3Point},
    {kSignature, kT1, kPointBytes, Holds::G1Point},
    {kSignature, kT2, kPointBytes, Holds::G1Point},
    {kSignature, kC, kBasicSignatureBytes - kC},
    {kSignature, kC, kFieldBytes},
    {kSignature, kSx, kFieldBytes},
    {kSignature, kSy, kFieldBytes},
    {kSignature, kSf, kSa - kSf},
    {kSignature, kSa, kFieldBytes},
    {kSignature, kSb, kFieldBytes},
    {kSignature, kSalpha, kFieldBytes},
    {kSignature, kSbeta, kFieldBytes},
    {kSignature, kBasicSignatureBytes, kProofsOffset - kBasicSignatureBytes},
    {kSignature, kProofsOffset, kPointBytes, Holds::G3Point},
    {kSignature, kProofScalars, kFieldBytes},
    {kSignature, kProofScalars + kFieldBytes, kFieldBytes},
    {kSignature, kProofScalars + 2 * kFieldBytes, kFieldBytes},
};

const Epid11Verifier& VerifierOf(size_t scenario)
{
    static std::vector<OwnedVerifier> verifiers(ValidScenarios().size());
    if (!verifiers[scenario])
        Require(Scenario(ValidScenarios()[scenario]).Create(verifiers[scenario]) == kOk);
    return *verifiers[scenario];
}

/// Points are left out of such comparisons, since a coordinate plus its prime is the same coordinate.
bool IsUnchanged(const Scenario& edited, const Scenario& valid, size_t at, size_t size)
{
    return edited.message == valid.message && Slice(edited.signature, at, size) == Slice(valid.signature, at, size);
}

void VerifyWhole(const Epid11Verifier& verifier, const Scenario& edited, const Scenario& valid)
{
    const Status status = edited.Verify(verifier);
    RequireOneOf(status, {kOk, kErrNullPointer, kErrSignatureRevoked, kErrChallengeMismatch, kErrUnspecified});
    if (edited.signature == valid.signature && edited.message == valid.message && edited.base_name == valid.base_name)
        Require(status == kOk);
    if (status != kOk)
        return;
    Require(IsUnchanged(edited, valid, kC, kBasicSignatureBytes - kC));
    Require(!valid.has_base_name || edited.base_name == valid.base_name);
    Require(!valid.HasProofs() || IsUnchanged(edited, valid, kProofScalars, 3 * kFieldBytes));
}

/// A small part of the work of a whole signature, and with points B and K that nothing has checked.
void VerifyFirstProof(const Epid11Verifier& verifier, const Scenario& edited, const Scenario& valid)
{
    if (!valid.HasProofs() || !edited.HasProofs() || edited.message.empty())
        return;
    ECPField* const g3 = verifier.params.g3_curve;
    const auto point = [g3](const ByteVector& blob, size_t at) {
        Owned<PFECPoint> read(NewFqEcPoint(g3));
        Require(ReadUncheckedPoint(&blob[at], kPointBytes, read.get(), g3) == kOk);
        return read;
    };
    const Status status = Epid11VerifyNrProof(
        &verifier, point(edited.signature, kB).get(), point(edited.signature, kK).get(),
        point(valid.signature_list, kListEntries).get(), point(valid.signature_list, kListEntries + kPointBytes).get(),
        Slice(edited.signature, kProofsOffset, kProofBytes).data(), edited.message.data(),
        static_cast<uint32_t>(edited.message.size()));
    RequireOneOf(status, {kOk, kErrSignatureRevoked, kErrUnspecified});
    Require(status != kOk || IsUnchanged(edited, valid, kProofScalars, 3 * kFieldBytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint8_t kProofAlone = 0x80;
    ByteReader script({data, size});
    uint8_t choice = 0;
    if (!script.Read(choice))
        return 0;
    const size_t index = choice % kProofAlone % ValidScenarios().size();
    const Scenario& valid = ValidScenarios()[index];
    Scenario edited = valid;
    ApplyEdits(script, kFields, edited);

    const Epid11Verifier& verifier = VerifierOf(index);
    const auto tops = PoolTops(verifier.params);
    // The copy has no spare capacity, so the sanitizer sees a read past any blob's end.
    (choice & kProofAlone ? VerifyFirstProof : VerifyWhole)(verifier, Scenario(edited), valid);
    Require(PoolTops(verifier.params) == tops);
    return 0;
}
