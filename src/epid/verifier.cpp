// Making and freeing a verifier.
#include "epid/verifier.h"

#include "epid/objects.h"
#include "epid/revocation_lists.h"

#include <array>
#include <new>

namespace kiv::epid {
namespace {

// The caller's lists, each of which may be null; the checks below let an absent list pass.
struct Lists {
    const uint8_t* keys;
    const uint8_t* signatures;
    const uint8_t* groups;
};

bool IsTooNew(const uint8_t* list)
{
    return list && BlobHeader(list).version > kBlobVersion;
}

bool HasOtherType(const uint8_t* list, Epid11BlobType type)
{
    return list && BlobHeader(list).type != type;
}

bool IsSameGroup(Bytes id, Bytes other)
{
    return std::equal(id.begin(), id.end(), other.begin(), other.end());
}

// The order decides which error a caller sees when several inputs are wrong. If the precomputation
// is missing, a list that is too new still gives `kErrUnspecified`, as it is found earlier, but a
// list of the wrong type gives way to `kErrMalformed`.
Status CheckHeaders(const uint8_t* parameters, const uint8_t* group, const Lists& lists, bool compute,
                    const uint8_t* precomputation)
{
    if (!BlobHeader(parameters).IsCurrent(Epid11BlobType::ParameterCertificate) ||
        !BlobHeader(group).IsCurrent(Epid11BlobType::GroupCertificate))
        return kErrMalformed;
    if (IsTooNew(lists.groups) || IsTooNew(lists.signatures) || IsTooNew(lists.keys))
        return kErrUnspecified;
    // With `compute` the buffer is only an output, so what it holds beforehand is not looked at.
    if (!compute && (!precomputation || !BlobHeader(precomputation).IsCurrent(Epid11BlobType::VerifierPrecomputation)))
        return kErrMalformed;
    if (HasOtherType(lists.keys, Epid11BlobType::KeyRevocationList) ||
        HasOtherType(lists.groups, Epid11BlobType::GroupRevocationList) ||
        HasOtherType(lists.signatures, Epid11BlobType::SignatureRevocationList))
        return kErrUnspecified;
    return kOk;
}

// Runs after `CheckHeaders`, because the types settle where each list keeps its group id and its
// count.
Status CheckGroupId(const uint8_t* group, const Lists& lists)
{
    FieldReader certificate(group, kGroupCertificateBytes);
    certificate.Take(kBlobHeaderBytes);
    const Bytes id = certificate.Take(kGroupIdBytes);
    if ((lists.keys && !IsSameGroup(id, KeyList(lists.keys).GroupId())) ||
        (lists.signatures && !IsSameGroup(id, SignatureList(lists.signatures).GroupId())))
        return kErrUnspecified;
    if (!lists.groups)
        return kOk;

    const GroupList list(lists.groups);
    // `Size` is computed in 64 bits, while `Entries` multiplies in `size_t`; an impossible count
    // is turned away here, before that product could wrap.
    if (list.Size() > kLargestBuffer)
        return kErrNoMemory;
    FieldReader entries = list.Entries();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (IsSameGroup(id, entries.Take(kGroupIdBytes)))
            return kErrGroupRevoked;
    }
    return kOk;
}

/// True without a list too.
template <class List>
bool CopyList(const uint8_t* list, uint8_t*& copy)
{
    if (!list)
        return true;
    const uint64_t size = List(list).Size();
    // The copy goes straight into the verifier's field, so the verifier frees it if a later step
    // fails.
    copy = NewBytes(size).release();
    if (copy)
        std::copy_n(list, static_cast<size_t>(size), copy);
    return copy != nullptr;
}

/// In the order of the precomputation blob.
std::array<PFXQElement*, 3> PairingsOf(const Epid11Verifier& verifier)
{
    // Both `ReadPairings` and `WritePairings` walk this array. With another order, blobs written
    // earlier would load into the wrong fields without an error.
    return {verifier.h1_g2, verifier.h2_g2, verifier.h2_w};
}

bool ReadPairings(const uint8_t* precomputation, const Epid11Verifier& verifier)
{
    FieldReader reader(precomputation, kPrecomputationBytes);
    reader.Take(kBlobHeaderBytes);
    for (PFXQElement* value : PairingsOf(verifier)) {
        if (Epid11ReadGtElem(reader.Take(kGtBytes).data(), kGtBytes, value, verifier.params.gt_field) != kOk)
            return false;
    }
    return true;
}

void WritePairings(const Epid11Verifier& verifier, uint8_t* precomputation)
{
    ByteWriter writer({precomputation, kPrecomputationBytes});
    writer.U16(kBlobVersion).U16(static_cast<uint16_t>(Epid11BlobType::VerifierPrecomputation));
    for (const PFXQElement* value : PairingsOf(verifier)) {
        uint8_t octets[kGtBytes] = {};
        Epid11WriteGtElem(value, octets, kGtBytes, verifier.params.gt_field);
        writer.Put(octets);
    }
}

bool SetUpPairings(Epid11Verifier& verifier, bool compute, uint8_t* precomputation)
{
    const Epid11Params& params = verifier.params;
    // Reading and computing both write into existing elements, so all three are made first. The
    // loop goes over the addresses of the fields, so each element belongs to the verifier at once,
    // even if the next allocation fails.
    for (PFXQElement** value : {&verifier.h1_g2, &verifier.h2_g2, &verifier.h2_w}) {
        *value = NewFq6Elem(nullptr, 0, params.gt_field);
        if (!*value)
            return false;
    }
    if (!compute)
        return ReadPairings(precomputation, verifier);

    PairingCompute(verifier.key.h1, params.g2, verifier.h1_g2, params.pairing);
    PairingCompute(verifier.key.h2, params.g2, verifier.h2_g2, params.pairing);
    PairingCompute(verifier.key.h2, verifier.key.w, verifier.h2_w, params.pairing);
    if (precomputation)
        WritePairings(verifier, precomputation);
    return true;
}

} // namespace

Status Epid11VerifierCreate(const uint8_t* parameters, const uint8_t* group, const uint8_t* key_list,
                            const uint8_t* signature_list, const uint8_t* group_list, bool compute,
                            uint8_t* precomputation, Epid11Verifier** verifier)
{
    if (!parameters || !group || !verifier)
        return kErrNullPointer;
    const Lists lists{key_list, signature_list, group_list};
    if (const Status status = CheckHeaders(parameters, group, lists, compute, precomputation); status != kOk)
        return status;
    if (const Status status = CheckGroupId(group, lists); status != kOk)
        return status;

    uint8_t* const block = NewBytes(sizeof(Epid11Verifier)).release();
    if (!block)
        return kErrNoMemory;
    // The braces set every pointer to null, so an early return from here on can leave a half-made
    // verifier to `OwnedVerifier`.
    OwnedVerifier made(new (block) Epid11Verifier{});
    if (!CopyList<KeyList>(key_list, made->key_list) || !CopyList<SignatureList>(signature_list, made->signature_list))
        return kErrNoMemory;
    if (const Status status = Epid11CreateParams(parameters, &made->params); status != kOk)
        return status;
    // The key is built with `params`, which must therefore be complete.
    if (const Status status = Epid11CreateGroupPubKey(group, &made->params, &made->key); status != kOk)
        return status;
    if (!SetUpPairings(*made, compute, precomputation))
        return kErrUnspecified;
    *verifier = made.release();
    return kOk;
}

// `OwnedVerifier` ends here too, so this has to accept a verifier whose later members were never
// made.
Status Epid11VerifierDelete(Epid11Verifier** verifier)
{
    if (!verifier)
        return kErrNullPointer;
    // The caller's pointer is cleared before anything is freed, so a second call finds null and
    // returns `kOk`. The record itself goes last, when `old` leaves its scope.
    const Owned<Epid11Verifier> old(std::exchange(*verifier, nullptr));
    if (old) {
        FreeAndClear(old->h1_g2, old->h2_g2, old->h2_w, old->key_list, old->signature_list);
        // The reverse of creation: the key was made with `params`, so it goes first.
        Epid11DeleteGroupPubKey(&old->key);
        Epid11DeleteParams(&old->params);
    }
    return kOk;
}

} // namespace kiv::epid
