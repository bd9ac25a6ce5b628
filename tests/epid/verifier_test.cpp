// Making verifiers and verifying signatures.
#include "epid/fixture.h"
#include "epid/hashes.h"

#include <functional>

namespace kiv::epid {
namespace {

using namespace offset;

// One way to spoil a scenario and the status that must follow. The name appears in the failure
// message.
struct Damage {
    const char* name;
    Status status;
    std::function<void(Scenario&)> apply;
};

// Adds a group list that does not name this group, so creation still succeeds while the checks of
// all three lists are run.
Scenario WithAllLists()
{
    Scenario scenario = Scenario::Valid(true);
    scenario.group_list = Records("setup").front().Hex("group_list_without_group");
    return scenario;
}

// With compute set the verifiers are made without the known precomputation. ASSERT leaves only
// this function, so the calling test ends right after it.
void ExpectKnownStatuses(bool compute)
{
    // One verifier for each pair of lists, so that no signature may leave a trace for the next.
    std::map<std::pair<ByteVector, ByteVector>, OwnedVerifier> verifiers;
    for (const Record& record : Records("verify")) {
        SCOPED_TRACE(record.values.at("name"));
        const Scenario scenario(record);
        // The key covers the lists alone, so the records must agree in parameters and group.
        // Otherwise a verifier made for one record would judge another's signature.
        OwnedVerifier& verifier = verifiers[{scenario.key_list, scenario.signature_list}];
        // Indexing the map has just added an empty entry if the pair is new, and the verifier is
        // made on that first use.
        if (!verifier) {
            // Creation works on a copy that dies at the end of this block, while the verifier
            // lives on. A verifier that kept pointers into the caller's certificates or lists
            // would fail in the verifications that follow.
            Scenario short_lived = scenario;
            if (compute)
                short_lived.precomputation.clear();
            ASSERT_EQ(short_lived.Create(verifier, compute), 0);
        }
        // Taken anew for each record, because refused signatures must return their pool elements
        // just as accepted ones do.
        const auto tops = PoolTops(verifier->params);
        EXPECT_EQ(scenario.Verify(*verifier), std::stoi(record.values.at("status")));
        EXPECT_EQ(PoolTops(verifier->params), tops);
    }
}

TEST(Verifier, MadeFromThePrecomputationGivesTheKnownStatuses)
{
    ExpectKnownStatuses(false);
}

TEST(Verifier, MadeByComputingGivesTheKnownStatuses)
{
    ExpectKnownStatuses(true);
}

TEST(Verifier, ComputesTheKnownPrecomputation)
{
    Scenario scenario = Scenario::Valid(false);
    // The known octets are moved out and 0xEE put in their place, so that the comparison passes
    // only if creation writes all 580 of them.
    const ByteVector known = std::exchange(scenario.precomputation, ByteVector(580, 0xEE));
    OwnedVerifier verifier;
    ASSERT_EQ(scenario.Create(verifier, true), 0);
    EXPECT_EQ(scenario.precomputation, known);
    const uint8_t* const id = verifier->key.group_id;
    EXPECT_EQ(ByteVector(id, id + 4), Slice(scenario.group, kGroupId, 4));

    // Ownership passes from the smart pointer to the plain one, so that the verifier is deleted
    // once. Deleting clears the caller's pointer, and a second call on the cleared pointer
    // succeeds. Only a missing address is an error.
    Epid11Verifier* released = verifier.release();
    EXPECT_EQ(Epid11VerifierDelete(&released), 0);
    EXPECT_EQ(released, nullptr);
    EXPECT_EQ(Epid11VerifierDelete(&released), 0);
    EXPECT_EQ(Epid11VerifierDelete(nullptr), -993);
}

TEST(Verifier, CreationChecksInOrder)
{
    // This list names the group itself, so used whole it gives -987.
    const ByteVector revoking = Records("setup").front().Hex("group_list_with_group");
    // From the last check to the first. Each stage's damage stays, so that the next must take precedence over it.
    const std::vector<Damage> stages[] = {
        {{"nothing", 0, [](Scenario&) {}},
         {"a group list whose one id differs in its last octet", 0,
          [&](Scenario& s) { s.group_list = revoking, PatchCount(s.group_list, kGroupListCount, 1); }},
         {"a list of version 0", 0, [](Scenario& s) { s.key_list[kVersion] = 0; }}},
        {{"a pairing out of range", -1000, [](Scenario& s) { Patch(s.precomputation, 548, ByteVector(32, 0xFF)); }}},
        {{"w out of range", -992, [](Scenario& s) { Patch(s.group, kW, ByteVector(32, 0xFF)); }},
         {"a key list whose size wraps", -992, [](Scenario& s) { PatchCount(s.key_list, kListCount, 1u << 27); }},
         {"a signature list too", -992, [](Scenario& s) { PatchCount(s.signature_list, kListCount, 1u << 25); }},
         {"a group list too", -992, [](Scenario& s) { PatchCount(s.group_list, kGroupListCount, 1u << 30); }}},
        {{"a revoked group", -987, [&](Scenario& s) { s.group_list = revoking; }}},
        {{"another group's key list", -1000, [](Scenario& s) { s.key_list[kGroupId + 3] ^= 1; }},
         {"another group's signature list", -1000, [](Scenario& s) { s.signature_list[kGroupId] ^= 1; }},
         {"the key list's type", -1000, [](Scenario& s) { s.key_list[kType] = 14; }},
         {"the signature list's type", -1000, [](Scenario& s) { s.signature_list[kType] = 13; }},
         {"the group list's type", -1000, [](Scenario& s) { s.group_list[kType - 1] = 1; }}},
        {{"no precomputation", -995, [](Scenario& s) { s.precomputation.clear(); }},
         {"its version", -995, [](Scenario& s) { s.precomputation[kVersion] = 0; }},
         {"its type", -995, [](Scenario& s) { s.precomputation[kType] = 9; }}},
        {{"the key list's version", -1000, [](Scenario& s) { s.key_list[kVersion] = 2; }},
         {"the signature list's version", -1000, [](Scenario& s) { s.signature_list[kVersion - 1] = 1; }},
         {"the group list's version", -1000, [](Scenario& s) { s.group_list[kVersion] = 2; }}},
        {{"the parameters' version", -995, [](Scenario& s) { s.parameters[kVersion] = 0; }},
         {"the parameters' type", -995, [](Scenario& s) { s.parameters[kType] = 12; }},
         {"the group's version", -995, [](Scenario& s) { s.group[kVersion] = 2; }},
         {"the group's type", -995, [](Scenario& s) { s.group[kType] = 0; }}},
        {{"no parameters", -993, [](Scenario& s) { s.parameters.clear(); }},
         {"no group", -993, [](Scenario& s) { s.group.clear(); }}},
    };
    Scenario damaged = WithAllLists();
    for (const auto& stage : stages) {
        for (const Damage& damage : stage) {
            // Each case starts from the damage carried over so far, so cases within one stage do
            // not affect each other.
            Scenario scenario = damaged;
            damage.apply(scenario);
            OwnedVerifier verifier;
            EXPECT_EQ(scenario.Create(verifier), damage.status) << damage.name;
            // A failed creation must leave the out-pointer empty.
            EXPECT_EQ(verifier != nullptr, damage.status == 0) << damage.name;
        }
        // Only the last case of a stage is carried on. Reordering the cases within a stage
        // therefore changes what the later stages have to take precedence over.
        stage.back().apply(damaged);
    }
}

TEST(Verifier, RefusesImpossibleNumbers)
{
    // The verifier is made by computing, so the refusal cannot come from a precomputation that no
    // longer matches the parameters.
    const auto expect_refusal = [](const char* name, size_t at, const ByteVector& number) {
        Scenario scenario = Scenario::Valid(false);
        Patch(scenario.parameters, at, number);
        OwnedVerifier verifier;
        EXPECT_EQ(scenario.Create(verifier, true), -992) << name << " at " << at;
    };
    const auto hex = test::FromHex;
    // Each number fails for one reason. At its last octet, at + 31, a 2 makes it even. The short
    // one is the prime 2^224 − 2^96 + 1, so only its empty top word is wrong. The composite is
    // 2^254 − 2^128 + 1, whose only prime factor is 2^127 − 1, so trial division by small primes
    // would not expose it.
    for (const size_t at : {kP12, kQ12, kP3, kQ3}) {
        expect_refusal("zero", at, ByteVector(32, 0));
        expect_refusal("even", at + 31, {2});
        expect_refusal("short", at, hex("00000000 ffffffff ffffffff ffffffff ffffffff 00000000 00000000 00000001"));
        // (2^127 − 1)²
        expect_refusal("composite", at, hex("3fffffff ffffffff ffffffff ffffffff 00000000 00000000 00000000 00000001"));
    }
    // 2^255 − 19 is prime and long enough, so a test of the number alone would accept it. What
    // remains wrong is its relation to the field, as in the pairing test with the order 2.
    expect_refusal("an order that does not suit the field", kP12,
                   hex("7fffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffed"));
    expect_refusal("zero", kOrderG2, ByteVector(96, 0));
    expect_refusal("zero", kCoeff0, ByteVector(32, 0));
    expect_refusal("zero", kQnr, ByteVector(32, 0));
    // 32 octets of 0xFF exceed any 256-bit prime, so the first coefficient of the point cannot be
    // a field element.
    expect_refusal("out of range", kG2, ByteVector(32, 0xFF));
}

TEST(Verifier, CreationLeaksNothingWhenAnAllocationFails)
{
    Scenario scenario = WithAllLists();
    const auto statuses = StatusesWhenAllocationsFail([&] {
        // Made inside the call, so that a verifier that was created is released again before the
        // next attempt.
        OwnedVerifier verifier;
        return scenario.Create(verifier);
    });
    EXPECT_EQ(statuses, (std::vector{-992, -1000}));
}

TEST(Verifier, VerifyingLeaksNothingWhenAnAllocationFails)
{
    // With its challenge and responses all zero a signature takes the whole way, but at a fraction of the cost.
    const Record& hashed = Records("hash_to_g3").back();
    Scenario scenario = Scenario::Valid(false);
    scenario.has_base_name = true;
    scenario.base_name = hashed.Hex("message");
    // B must be the hash of the base name, or verification would stop at that comparison. The
    // record supplies a message together with its known point.
    Patch(scenario.signature, kB, hashed.Hex("point"));
    // Everything from the challenge to the end of the basic signature becomes 0. The points before
    // it stay valid, and zero is in range for the responses, so only the final comparison of the
    // challenge fails, with -998.
    Patch(scenario.signature, kC, ByteVector(kBasicSignatureBytes - kC, 0));
    OwnedVerifier verifier;
    ASSERT_EQ(scenario.Create(verifier), 0);
    const auto tops = PoolTops(verifier->params);

    // -998 is the status of the run in which no allocation fails, since the zero challenge cannot
    // match.
    const auto statuses = StatusesWhenAllocationsFail([&] { return scenario.Verify(*verifier); }, -998);
    // The signature's points; the base name's point and its hashing; the commitments and their octets; the buffer of
    // the second challenge hash.
    EXPECT_EQ(statuses, (std::vector{-992, -1000, -992, -1000, -992}));
    EXPECT_EQ(PoolTops(verifier->params), tops);
}

TEST(Verifier, RefusesDamagedSignatures)
{
    const Scenario valid = Scenario::Valid(true);
    const ByteVector p12 = Slice(valid.parameters, kP12, 32);
    // The statuses tell how far a signature got. A malformed part gives -1000, a challenge that
    // does not match gives -998. The longest sf has a leading 0 followed by 74 octets of 0xFF: it
    // must pass the range check and fail only at the challenge, so it expects -998.
    std::vector<Damage> cases = {
        {"no message", -993, [](Scenario& s) { s.message.clear(); }},
        {"one octet more", -986, [](Scenario& s) { s.signature.push_back(0); }},
        {"the count of proofs", -1000, [](Scenario& s) { s.signature[kProofCount + 3] ^= 1; }},
        {"an empty base name", -1000, [](Scenario& s) { s.has_base_name = true; }},
        {"the challenge's last octet", -998, [](Scenario& s) { s.signature[kC + 31] ^= 1; }},
        {"the longest sf", -998,
         [](Scenario& s) { s.signature[kSf] = 0, Patch(s.signature, kSf + 1, ByteVector(74, 0xFF)); }},
        {"the header, which is not examined", 0, [](Scenario& s) { s.signature[kType] ^= 0xFF; }},
    };
    // The last proof is the one that a loop could miss, so the scenario must have one.
    ASSERT_TRUE(valid.HasProofs());
    // The last 32 octets of the signature are the final response of its last proof. Zero is a
    // reduced number, so the proof is well formed but false, which gives -986 and not -1000.
    const size_t snu = valid.signature.size() - 32;
    cases.push_back({"the last proof", -986, [=](Scenario& s) { Patch(s.signature, snu, ByteVector(32, 0)); }});
    // p is the smallest number out of range, so a check written with "greater than" would let it
    // through.
    for (const size_t at : {kSx, kSy, kSa, kSb, kSalpha, kSbeta})
        cases.push_back({"a response of p", -1000, [=](Scenario& s) { Patch(s.signature, at, p12); }});
    // Offset 63 is the last octet of y, so flipping its lowest bit changes y but not x.
    for (const size_t at : {kB, kK, kT1, kT2}) {
        cases.push_back(
            {"a point at infinity", -1000, [=](Scenario& s) { Patch(s.signature, at, ByteVector(64, 0)); }});
        cases.push_back({"a point off its curve", -1000, [=](Scenario& s) { s.signature[at + 63] ^= 1; }});
    }

    // One verifier serves all the cases, so a refused signature must not change the answer for the
    // next.
    OwnedVerifier verifier;
    ASSERT_EQ(Scenario(valid).Create(verifier), 0);
    for (const Damage& damage : cases) {
        Scenario scenario = valid;
        damage.apply(scenario);
        // Several cases share a name, so the index, found from the element's address in the
        // vector, tells them apart.
        EXPECT_EQ(scenario.Verify(*verifier), damage.status) << damage.name << ", case " << &damage - cases.data();
    }
    // The same signature now meets a verifier made without a signature list. Its proofs have
    // nothing to refer to, so they are refused and not skipped.
    ASSERT_EQ(Scenario::Valid(false).Create(verifier), 0);
    EXPECT_EQ(valid.Verify(*verifier), -1000) << "proofs without a list";
}

TEST(Verifier, RefusesMissingArgumentsAndLengthsWhoseBuffersWouldWrap)
{
    Scenario s = Scenario::Valid(false);
    OwnedVerifier verifier;
    ASSERT_EQ(s.Create(verifier), 0);
    const uint8_t* const text = s.message.data();
    const uint8_t* const signature = s.signature.data();
    const Epid11Params* const params = &verifier->params;
    const PFECPoint* const g = params->g3;
    const PFECPoint* const g1 = params->g1;
    // Any target group element will do here, because the null argument has to be noticed before
    // the value matters.
    const PFXQElement* const r4 = verifier->h1_g2;
    const uint8_t proof[kProofBytes] = {};
    uint8_t digest[32];
    // These two serve as output arguments for calls that must fail before filling them.
    Epid11Params unused_params{};
    Epid11GroupPubKey unused_key{};
    // Each call leaves out a single argument and gives the others real values, so -993 can only be
    // due to the one named.
    const std::pair<const char*, std::function<Status()>> missing[] = {
        {"verifier", [&] { return Epid11Verify(nullptr, text, 1, nullptr, 0, signature, 569); }},
        {"message", [&] { return Epid11Verify(verifier.get(), nullptr, 1, nullptr, 0, signature, 569); }},
        {"signature", [&] { return Epid11Verify(verifier.get(), text, 1, nullptr, 0, nullptr, 569); }},
        {"out-pointer",
         [&] {
             return Epid11VerifierCreate(s.parameters.data(), s.group.data(), nullptr, nullptr, nullptr, true, nullptr,
                                         nullptr);
         }},
        {"parameters' record", [&] { return Epid11CreateParams(s.parameters.data(), nullptr); }},
        {"parameters' certificate", [&] { return Epid11CreateParams(nullptr, &unused_params); }},
        {"key's record", [&] { return Epid11CreateGroupPubKey(s.group.data(), params, nullptr); }},
        {"key's parameters", [&] { return Epid11CreateGroupPubKey(s.group.data(), nullptr, &unused_key); }},
        {"key's certificate", [&] { return Epid11CreateGroupPubKey(nullptr, params, &unused_key); }},
        {"proof's verifier", [&] { return Epid11VerifyNrProof(nullptr, g, g, g, g, proof, text, 1); }},
        {"proof's Ki", [&] { return Epid11VerifyNrProof(verifier.get(), g, g, g, nullptr, proof, text, 1); }},
        {"proof", [&] { return Epid11VerifyNrProof(verifier.get(), g, g, g, g, nullptr, text, 1); }},
        {"proof's message", [&] { return Epid11VerifyNrProof(verifier.get(), g, g, g, g, proof, nullptr, 1); }},
        {"challenge's nonce",
         [&] {
             return Epid11SigChallenge(params, &verifier->key, g, g, g1, g1, g1, g1, g, r4, nullptr, text, 1, digest,
                                       32);
         }},
        {"challenge's message",
         [&] {
             return Epid11SigChallenge(params, &verifier->key, g, g, g1, g1, g1, g1, g, r4, text, nullptr, 1, digest,
                                       32);
         }},
        {"proof challenge's T",
         [&] { return Epid11NrProofChallenge(params, g, g, g, g, nullptr, g, g, text, 1, digest, 32); }},
        {"proof challenge's message",
         [&] { return Epid11NrProofChallenge(params, g, g, g, g, g, g, g, nullptr, 1, digest, 32); }},
    };
    for (const auto& [name, call] : missing)
        EXPECT_EQ(call(), -993) << name;
    // The length is 2^32 − 46 while the text is far shorter, so the refusal must come before the
    // message is read. Adding the other hashed octets to it would exceed 32 bits and yield a
    // buffer that is too small. The base name length of 2^31 is refused likewise.
    EXPECT_EQ(Epid11Verify(verifier.get(), text, 0u - 46, nullptr, 0, s.signature.data(), 569), -992);
    EXPECT_EQ(Epid11Verify(verifier.get(), text, 1, text, 1u << 31, s.signature.data(), 569), -992);

    // Here 548 octets hashed beside the message are enough to bring the sum to 2^32, which is 0 in
    // 32 bits.
    EXPECT_EQ(Epid11NrProofChallenge(&verifier->params, g, g, g, g, g, g, g, text, 0u - 548, digest, 32), -992);
    EXPECT_EQ(Epid11NrProofChallenge(&verifier->params, g, g, g, g, g, g, g, text, 1, digest, 31), -995);
    // The digest buffer must be exactly 32 octets. A longer one is refused as well as a shorter
    // one.
    for (const int length : {31, 33, 0})
        EXPECT_EQ(Epid11SigChallenge(&verifier->params, &verifier->key, g, g, g1, g1, g1, g1, g, verifier->h1_g2, text,
                                     text, 1, digest, length),
                  -995)
            << length;
}

TEST(Verifier, RefusesEverySignatureWhileWIsOutsideG2)
{
    Scenario scenario = Scenario::Valid(false);
    // All-zero octets for w do not stop creation, so the refusal falls to each verification.
    Patch(scenario.group, kW, ByteVector(kG2PointBytes, 0));
    OwnedVerifier verifier;
    ASSERT_EQ(scenario.Create(verifier, true), 0);
    EXPECT_EQ(scenario.Verify(*verifier), -1000);
    // Repeated because the first refusal must not make the second attempt come out differently.
    EXPECT_EQ(scenario.Verify(*verifier), -1000);
    // The commitments are written out before the buffer for the message is sought.
    const uint8_t* const signature = scenario.signature.data();
    // For a sound group this length gives -992. The -1000 shows that the failure over w comes
    // first.
    EXPECT_EQ(Epid11Verify(verifier.get(), scenario.message.data(), 0u - 46, nullptr, 0, signature, 569), -1000);
}

/// Makes non-revoked proofs as a signer whose private value is 5 would, with small numbers for the random ones.
class NonRevokedProof : public testing::Test {
protected:
    // Valid(false) supplies the parameters and G3. The signature list is not needed, since the
    // proofs are checked directly.
    void SetUp() override { ASSERT_EQ(Scenario::Valid(false).Create(verifier), 0); }

    // Gives k·g3. All the points of a proof are small multiples of the same base, so their
    // relations can be worked out on the multipliers.
    Owned<PFECPoint> G(Word k) { return Times({k}, verifier->params.g3, verifier->params.g3_curve); }

    /// Proves against the signature of a signer with the private value `revoked`, and answers the proof's verification.
    /// A cheating signer sends `false_t` for T.
    std::function<Status()> Prove(Word revoked, Word r_mu = 11, const PFECPoint* false_t = nullptr)
    {
        // For revoked = 6: B = 2g, K = 10g, Bi = 7g and Ki = 42g. With r_mu = 11, R1 is (55 +
        // 13)·2 = 136 times g and R2 is (66 + 13)·7 = 553 times g.
        constexpr Word f = 5, mu = 3, r_nu = 13, b = 2, bi = 7;
        const Epid11Params& params = verifier->params;
        // With nu = −f·mu: T = mu·Ki + nu·Bi, R1 = r_mu·K + r_nu·B, R2 = r_mu·Ki + r_nu·Bi.
        const auto t = false_t ? Times({1}, false_t, params.g3_curve) : G(mu * (revoked - f) * bi);
        proof = Octets(t.get(), params.g3_curve);
        // T fills the first 64 octets. The resize must come before addresses are taken, as the
        // challenge goes to 64, s_mu to 96 and s_nu to 128.
        proof.resize(kProofBytes);
        EXPECT_EQ(Epid11NrProofChallenge(&params, G(b).get(), G(f * b).get(), G(bi).get(), G(revoked * bi).get(),
                                         t.get(), G((r_mu * f + r_nu) * b).get(), G((r_mu * revoked + r_nu) * bi).get(),
                                         &message, 1, &proof[64], 32),
                  0);

        PrimeField* const field = params.p3_field;
        const auto c = Make(field, ToWords(Slice(proof, 64, 32))), s = Make(field);
        // s_mu = r_mu + c·mu, reduced modulo p3.
        FqMul(c.get(), Make(field, {mu}).get(), s.get(), field);
        FqAdd(Make(field, {r_mu}).get(), s.get(), s.get(), field);
        Epid11WriteFqElem(s.get(), &proof[96], 32, field);
        // s_nu = r_nu + c·nu, and as nu is −f·mu the product is subtracted. In s_mu·K + s_nu·B the
        // terms with c then cancel, leaving R1.
        FqMul(c.get(), Make(field, {f * mu}).get(), s.get(), field);
        FqSub(Make(field, {r_nu}).get(), s.get(), s.get(), field);
        Epid11WriteFqElem(s.get(), &proof[128], 32, field);

        // The points and the proof are kept in the fixture, because the returned function reads
        // them when it is called. A test can thus patch the proof first, and a later Prove changes
        // what an earlier function verifies.
        points = {G(b), G(f * b), G(bi), G(revoked * bi)};
        return [this] {
            return Epid11VerifyNrProof(verifier.get(), points[0].get(), points[1].get(), points[2].get(),
                                       points[3].get(), proof.data(), &message, 1);
        };
    }

    const uint8_t message = 'm';
    OwnedVerifier verifier;
    std::array<Owned<PFECPoint>, 4> points;
    ByteVector proof;
};

TEST_F(NonRevokedProof, HoldsForAllButTheRevokedSigner)
{
    // With 6 as the revoked value T is 21g and the proof holds. With 5, the signer's own value, T
    // is infinity and must be refused, although the responses fit the equations.
    EXPECT_EQ(Prove(6)(), 0);
    EXPECT_EQ(Prove(5)(), -986);
}

TEST_F(NonRevokedProof, RefusesResponsesThatAreNotReduced)
{
    // 96 and 128 are the places of s_mu and s_nu. p3 is congruent to 0 but not reduced, so it
    // counts as malformed, -1000, and not as a false proof, -986. Each round makes a new proof,
    // since the last one was patched.
    for (const size_t at : {96, 128}) {
        const auto verify = Prove(6);
        Patch(proof, at, Slice(Records("setup").front().Hex("parameters"), kP3, 32));
        EXPECT_EQ(verify(), -1000) << at;
    }
}

TEST_F(NonRevokedProof, RefusesAPointOfSmallOrderInPlaceOfInfinity)
{
    if (verifier->params.h3 == 1) {
        // G1's curve may have such points where G3's has none.
        Scenario s = Scenario::Valid(false);
        // Copies the run of fields from G1's order up to kCoeff0 over those that start at G3's
        // order. This relies on both groups being laid out alike. The base point lies elsewhere
        // and is copied separately.
        Patch(s.parameters, kP3, Slice(s.parameters, kP12, kCoeff0 - kP12));
        Patch(s.parameters, kG3, Slice(s.parameters, kG1, kPointBytes));
        ASSERT_EQ(s.Create(verifier), 0);
    }
    // An honest proof must still hold on the curve now in use, or the refusals below would prove
    // nothing.
    EXPECT_EQ(Prove(6)(), 0);

    ECPField* const curve = verifier->params.g3_curve;
    // A random point already multiplied by the cofactor would turn into infinity under the
    // multiplication by the order. A cofactor of 1 leaves its part of small order in place.
    curve->cofactor = 1;
    // A fixed seed gives the same points on every run.
    std::mt19937 generator(7);
    const auto t = Make(curve);
    // T drops out of the verifier's equation whenever its order divides the challenge, so a cheat need only try again.
    for (Word r_mu = 1; r_mu <= 24; ++r_mu) {
        FqEcSetPointRandom(t.get(), curve, SeededRandom, &generator);
        // The curve has order times cofactor points, so multiplying by the order leaves a point
        // whose own order divides the cofactor.
        FqEcMulPoint(t.get(), curve->order, curve->OrderLength(), t.get(), curve);
        EXPECT_EQ(Prove(5, r_mu, t.get())(), -986);
    }
}

TEST_F(NonRevokedProof, FailsCleanlyWhenAnAllocationFails)
{
    // Prove runs once, before any allocation is made to fail. Only the verification it returns is
    // repeated.
    EXPECT_EQ(StatusesWhenAllocationsFail(Prove(6)), (std::vector{-992, -1000, -992, -1000}));
}

} // namespace
} // namespace kiv::epid
