// The certificates, revocation lists and precomputation from which a group-signature verifier is made.
// The input's first byte chooses what is done with them; edits follow.
#include "group_edits.h"

#include "epid/hashes.h"
#include "epid/objects.h"
#include "epid/revocation_lists.h"

namespace {

using namespace kiv;
using namespace kiv::epid;
using namespace kiv::epid::offset;

/// Computing and verifying each cost far more than creating, so few values of the first byte ask for them.
enum Action : uint8_t { kCompute = 1, kVerify = 2 };

constexpr auto kParameters = &Scenario::parameters;

constexpr EditableField kFields[] = {
    {kParameters, 0, kBlobHeaderBytes},
    {kParameters, kP12, kFieldBytes},
    {kParameters, kQ12, kFieldBytes},
    {kParameters, kQ12 + kFieldBytes, sizeof(uint32_t)},
    {kParameters, kA12, 2 * kFieldBytes},
    {kParameters, kCoeff0, kFq3Bytes},
    {kParameters, kQnr, kFieldBytes},
    {kParameters, kOrderG2, kFq3Bytes},
    {kParameters, kP3, kFieldBytes},
    {kParameters, kQ3, kFieldBytes},
    {kParameters, kQ3 + kFieldBytes, sizeof(uint32_t)},
    {kParameters, kA3, 2 * kFieldBytes},
    {kParameters, kG1, kPointBytes, Holds::G1Point},
    {kParameters, kG2, kG2PointBytes},
    {kParameters, kG3, kPointBytes, Holds::G3Point},
    {&Scenario::group, 0, kH1},
    {&Scenario::group, kH1, kPointBytes, Holds::G1Point},
    {&Scenario::group, kH1 + kPointBytes, kPointBytes, Holds::G1Point},
    {&Scenario::group, kW, kG2PointBytes},
    {&Scenario::precomputation, 0, kBlobHeaderBytes},
    {&Scenario::precomputation, kBlobHeaderBytes, kGtBytes},
    {&Scenario::precomputation, kPrecomputationBytes - kFieldBytes, kFieldBytes},
    {&Scenario::key_list, 0, kListEntries},
    {&Scenario::key_list, kListEntries, kFieldBytes},
    {&Scenario::signature_list, 0, kListEntries},
    {&Scenario::signature_list, kListEntries, kPointBytes, Holds::G3Point},
    {&Scenario::signature_list, kListEntries + kPointBytes, kPointBytes, Holds::G3Point},
    {&Scenario::group_list, 0, kListEntries},
};

/// A list must be as long as its count says, unless no list can be. Long ones are cut down, to save time.
template <class List>
void FitToCount(ByteVector& list, size_t count_at)
{
    constexpr uint32_t kMostEntries = 4;
    if (List(list.data()).Size() > kLargestBuffer)
        return;
    PatchCount(list, count_at, List(list.data()).Count() % (kMostEntries + 1));
    list.resize(static_cast<size_t>(List(list.data()).Size()));
}

void Use(const Epid11Verifier& verifier, const Scenario& scenario, bool verify)
{
    const auto tops = PoolTops(verifier.params);
    ECPField* const g3 = verifier.params.g3_curve;
    const Owned<PFECPoint> point(NewFqEcPoint(g3));
    RequireOneOf(Epid11HashToG3(scenario.message.data(), 1, point.get(), g3), {kOk, kErrTooManyTries});
    if (verify) {
        RequireOneOf(scenario.Verify(verifier),
                     {kOk, kErrSignatureRevoked, kErrPrivateKeyRevoked, kErrChallengeMismatch, kErrUnspecified});
    }
    Require(PoolTops(verifier.params) == tops);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader script({data, size});
    uint8_t action = 0;
    if (!script.Read(action))
        return 0;
    Scenario edited = Scenario::Valid(true);
    edited.group_list = Records("setup").front().Hex("group_list_without_group");
    ApplyEdits(script, kFields, edited);
    edited.parameters.resize(kParameterCertificateBytes);
    edited.group.resize(kGroupCertificateBytes);
    FitToCount<KeyList>(edited.key_list, kListCount);
    FitToCount<SignatureList>(edited.signature_list, kListCount);
    FitToCount<GroupList>(edited.group_list, kGroupListCount);

    // The copy has no spare capacity, so the sanitizer sees a read past any blob's end.
    Scenario scenario = edited;
    OwnedVerifier verifier;
    const Status status = scenario.Create(verifier, action == kCompute);
    RequireOneOf(status, {kOk, kErrMalformed, kErrGroupRevoked, kErrNoMemory, kErrUnspecified});
    Require((status == kOk) == (verifier != nullptr));
    if (verifier)
        Use(*verifier, scenario, action == kVerify);
    return 0;
}
