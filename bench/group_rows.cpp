// Verifying a group signature of the known answers, and what its parts and the revocation lists cost.
#include "curve_rows.h"

#include "epid/known_answers.h"
#include "epid/objects.h"

namespace kiv::bench {
namespace {

using namespace epid;

// The main row times the verification of one valid group signature, with a verifier made
// beforehand, against 60 point multiplications of Mbed TLS. Beneath it stand a new verifier with
// its first verification, a single pairing, and the cost of each entry in the two kinds of
// revocation list. Longer lists come from repeating a known answer's first entry. Verifications
// and the pairing check their result within every timed call.
constexpr int kYardstickMultiplications = 60;

std::shared_ptr<Epid11Verifier> VerifierFor(Scenario scenario)
{
    OwnedVerifier verifier;
    Require(scenario.Create(verifier) == kOk, "the verifier can be made");
    return verifier;
}

Operation Verification(const Scenario& scenario)
{
    // The verifier is made once, while the lambda is being created, so later calls time the
    // verification alone. The scenario is copied in because the operation outlives the caller's.
    return [scenario, verifier = VerifierFor(scenario)] {
        Require(scenario.Verify(*verifier) == kOk, "the signature verifies");
    };
}

Operation Pairing()
{
    const auto verifier = VerifierFor(Scenario::Valid(false));
    const std::shared_ptr<PFXQElement> value = Owned<PFXQElement>(NewFq6Elem(nullptr, 0, verifier->params.gt_field));
    // The element was made in the verifier's own field, so the operation holds the verifier along
    // with it.
    return [verifier, value] {
        PairingCompute(verifier->key.h2, verifier->key.w, value.get(), verifier->params.pairing);
        Require(BnuCmp(value->value, verifier->h2_w->value, kGtWords) == 0, "the pairing is the known one");
    };
}

/// Repeats the first of the entries that follow the count at `at`, until there are `count`.
void RepeatFirstEntry(ByteVector& blob, size_t at, size_t entry_bytes, uint32_t count, size_t trailing_bytes)
{
    // Copied out first, because the resize below cuts off everything after the count. The blob
    // ends up at + 4 + count * entry_bytes + trailing_bytes long.
    const ByteVector entry = Slice(blob, at + sizeof count, entry_bytes);
    PatchCount(blob, at, count);
    blob.resize(at + sizeof count);
    for (uint32_t i = 0; i < count; ++i)
        blob.insert(blob.end(), entry.begin(), entry.end());
    blob.resize(blob.size() + trailing_bytes);
}

Operation WithKeyList(uint32_t entries)
{
    Scenario scenario = Scenario::Valid(true);
    scenario.signature_list.clear();
    // The signature list is now empty, so the signature is cut back to its basic part.
    scenario.signature.resize(kBasicSignatureBytes);
    RepeatFirstEntry(scenario.key_list, offset::kListCount, kFieldBytes, entries, kIssuerSignatureBytes);
    return Verification(scenario);
}

/// A proof is bound to its entry, not to its place in the list.
Operation WithSignatureList(uint32_t entries)
{
    Scenario scenario = Scenario::Valid(true);
    scenario.key_list.clear();
    RepeatFirstEntry(scenario.signature_list, offset::kListCount, 2 * kPointBytes, entries, kIssuerSignatureBytes);
    // The signature's proofs have to grow with the list: both get the same count, and each
    // repeated proof meets a copy of the entry it was made for. Nothing follows the proofs, hence
    // the 0.
    RepeatFirstEntry(scenario.signature, offset::kProofCount, kProofBytes, entries, 0);
    return Verification(scenario);
}

const Registration kGroupVerify("group_verify", [](Row& row) {
    const Scenario plain = Scenario::Valid(false);
    row.Target(1.0);
    row.Ours(Verification(plain));
    row.Peer("60 P-256 multiplications of Mbed TLS", [multiply = MbedTlsP256Multiplication()] {
        for (int i = 0; i < kYardstickMultiplications; ++i)
            multiply();
    });
    // Here the verifier is made inside the timed call, unlike in the row's own operation.
    row.Also("a new verifier and its first verification", [plain] { Verification(plain)(); });
    row.Also("one pairing", Pairing());
    // The plain verification above is the baseline: its median is subtracted before the division
    // by the number of entries. Two lengths show whether the cost of an entry stays level.
    for (const int entries : {50, 150})
        row.EachFurther("each entry of a key list of " + std::to_string(entries), entries, WithKeyList(entries));
    for (const int entries : {10, 40}) {
        row.EachFurther("each entry of a signature list of " + std::to_string(entries), entries,
                        WithSignatureList(entries));
    }
});

} // namespace
} // namespace kiv::bench
