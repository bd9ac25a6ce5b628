// The simulated driver is a strict peer: what the library gets past it means something.
#include "sim/driver_client.h"

#include "keyexchange/maker_ids.h"

#include <bcrypt.h>
#include <gtest/gtest.h>

#include <thread>

namespace kiv::test {
namespace {

using Names = std::vector<std::string>;

// The commands that the tests sign with Client11::Command. The initialising one carries the first
// query number and then the first command number; the one for the crypto session carries a decoder
// handle, a session handle and a device handle; the one for sharing carries the kind, a process
// handle and a flag.
constexpr GUID kInitialize = {0x06114bdb, 0x3523, 0x470a, {0x8d, 0xca, 0xfb, 0xc2, 0x84, 0x51, 0x54, 0xf0}};
constexpr GUID kProtection = {0x50455658, 0x3f47, 0x4362, {0xbf, 0x99, 0xbf, 0xdf, 0xcd, 0xe9, 0xed, 0x29}};
constexpr GUID kCryptoSession = {0x6346cc54, 0x2cfc, 0x4ad4, {0x82, 0x24, 0xd1, 0x58, 0x37, 0xde, 0x77, 0x00}};
constexpr GUID kSharedResource = {0x0772d047, 0x1b40, 0x48e8, {0x9c, 0xa6, 0xb5, 0xf5, 0x10, 0xde, 0x9f, 0x01}};
constexpr GUID kStatus = kVelorSessionStatusQueryD3D11;
constexpr GUID kMpeg2Profile = {0xee27417f, 0x5e28, 0x4e65, {0xbe, 0xea, 0x1d, 0x26, 0xb5, 0x08, 0xad, 0xc9}};
constexpr UINT kCpuAccess = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;

// SP 800-38A, F.5.2, as a picture of 3 x 2 pixels: a row ends in the middle of a block.
const ByteVector kKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
// The counter block for the first 16 bytes. The cipher runs on from one row to the next, so it is
// not given again for the second row.
const ByteVector kCounter = FromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
// The two rows are 24 bytes of one stream. The first AES block covers this row and the first 4
// bytes of the next, so a driver that restarted the counter at each row would get the second row
// wrong.
const ByteVector kRow0 = FromHex("874d6191 b620e326 1bef6864");
const ByteVector kRow1 = FromHex("990db6ce 9806f66b 7970fdff");
// A pixel is stored as blue, green, red and an unused byte: the plain bytes 6b c1 be e2 read as
// 0xbec16b, and e2 is dropped.
const Picture kPlain = {3, 2, {0xbec16b, 0x9f402e, 0x7e3de9, 0x179373, 0x8a2dae, 0xac031e}};
constexpr UINT kRowBytes = 12;
// A row of 12 bytes is followed by 52 bytes of padding.
constexpr UINT kPitch = 64;

// The ciphertext in one of two layouts within 128 bytes. With the usual pitch the rows start at
// bytes 0 and 64; with a pitch of 12 they touch and fill bytes 0 to 23. What they leave free is
// zero, which the driver checks in the gaps between rows. The alignment is needed as well, since
// Direct3D 9 decryption refuses a buffer that is not aligned. A pitch above 116 would write past
// the end.
struct alignas(64) EncryptedRows {
    explicit EncryptedRows(size_t pitch = kPitch)
    {
        std::copy(kRow0.begin(), kRow0.end(), bytes);
        std::copy(kRow1.begin(), kRow1.end(), bytes + pitch);
    }

    uint8_t bytes[2 * kPitch] = {};
};

/// The reasons of the violations since the last time of asking.
Names TakeViolations()
{
    // A message names the call, then has ": " and the reason. Cutting the front off lets tests
    // compare the reason alone, and every message is expected to contain that separator. The list
    // is copied before Reset empties it; channels and keys outlive the Reset, since tests carry on
    // with them.
    Names reasons = driver::Violations();
    for (std::string& reason : reasons)
        reason.erase(0, reason.find(": ") + 2);
    driver::Reset();
    return reasons;
}

// Passes only if the call fails and has left exactly one violation, with this reason. An older
// violation that nobody took would therefore fail the check as well, and tests must collect those
// of void calls with TakeViolations first. The loop that runs once makes the macro a single
// statement, so it can follow a `for` without braces.
#define EXPECT_REFUSED(call, reason)                                                                                   \
    do {                                                                                                               \
        EXPECT_HRESULT_FAILED(call);                                                                                   \
        EXPECT_EQ(TakeViolations(), Names{reason});                                                                    \
    } while (false)

void Unlock(DriverClient& client)
{
    // The driver insists on this order: without heavy mode it refuses the handle, and without the
    // handle it refuses the key. If the client has an initialised channel, BindSession must come
    // before.
    Must(client.Send(HeavyMode()));
    Must(client.Send(GetHandle()));
    Must(client.Send(SetKey(kKey)));
}

void StartChannel(Client11& client, uint32_t first_query)
{
    client.OpenChannel();
    Must(client.ExchangeKey());
    // The initialising command has number 0 and announces 0 as the first command number, so the
    // next command must carry 1. Queries count separately and start at first_query.
    Must(client.Configure(client.Command(kInitialize, 0, {first_query, 0})));
}

/// Binds the client's crypto session to its device, as a channel must before the protected path serves the session.
void BindSession(Client11& client, uint32_t query, uint32_t command)
{
    // Both numbers must be the next unused ones of their kind. The device handle can be had only
    // from the channel, by query. A failed assertion leaves this helper alone, and the calling
    // test goes on.
    const std::optional<uint32_t> device = client.Query(D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE, query);
    ASSERT_TRUE(device.has_value());
    HANDLE session = nullptr;
    client.session->GetCryptoSessionHandle(&session);
    const auto session_word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(session));
    // The first word is a decoder handle, and 0 stands for none; the driver refuses a value that
    // it does not know there.
    Must(client.Configure(client.Command(kCryptoSession, command, {0, session_word, *device})));
}

ComPtr<ID3D11Texture2D> Decrypt(Client11& client)
{
    // These rows may be local, because creating the staging texture with initial data copies them.
    const EncryptedRows rows;
    const D3D11_SUBRESOURCE_DATA data{rows.bytes, kPitch, sizeof rows.bytes};
    const auto source = client.Texture(3, 2, D3D11_USAGE_STAGING, kCpuAccess, 0, &data);
    const auto target = client.Texture(3, 2, D3D11_USAGE_DEFAULT, 0, D3D11_RESOURCE_MISC_HW_PROTECTED);
    // Of each 64 bytes the first 12 are encrypted and the next 52 are skipped.
    D3D11_ENCRYPTED_BLOCK_INFO blocks{kRowBytes, kPitch - kRowBytes, 0};
    // This call returns nothing, so a refusal shows only in TakeViolations, and the target is
    // returned either way. The temporary copy of the counter serves the parameter's pointer to
    // non-const data and lives until the call is over.
    client.video->DecryptionBlt(client.session.Get(), source.Get(), target.Get(), &blocks, 0, nullptr, kCounter.size(),
                                ByteVector(kCounter).data());
    return target;
}

HRESULT Map(const ComPtr<ID3D11Texture2D>& texture)
{
    ComPtr<IDXGISurface> surface;
    Must(texture.As(&surface));
    DXGI_MAPPED_RECT mapped;
    // Unmaps at once, so that a successful probe leaves the texture unmapped. The result is the
    // mapping's failure or, after a success, that of the unmapping.
    const HRESULT result = surface->Map(&mapped, DXGI_MAP_READ);
    return FAILED(result) ? result : surface->Unmap();
}

// Gives each test an empty record and demands one at the end. A violation that a test provokes
// must be taken by that test, and its clients must be gone by TearDown, which they are as locals
// of the test body.
class Driver : public testing::Test {
    void SetUp() override { driver::Reset(); }

    void TearDown() override
    {
        EXPECT_EQ(driver::Violations(), Names{});
        EXPECT_EQ(driver::LiveObjects(), Names{});
    }
};

TEST_F(Driver, ChannelRefusesWrongOrderLengthTagAndSequence)
{
    Client11 client;
    client.OpenChannel();
    // Both commands contain the channel's handle, so they are built after OpenChannel. The
    // initialising one has the number that its own body announces, 0xFFFFFFFF. The count then
    // wraps, and the command that follows must carry 0, as `protect` does. Queries are to start at
    // 7.
    const ByteVector initialize = client.Command(kInitialize, 0xFFFFFFFF, {7, 0xFFFFFFFF});
    const ByteVector protect = client.Command(kProtection, 0, {1});

    EXPECT_REFUSED(client.Configure(initialize), "wrong order: no key exchange yet");
    // The failed exchanges leave the channel as it was, so the correct one after them still
    // succeeds.
    EXPECT_REFUSED(client.ExchangeKey(L"SHA512", 255), "wrong length");
    EXPECT_REFUSED(client.ExchangeKey(L"SHA256"), "the key exchange does not decrypt");
    ASSERT_HRESULT_SUCCEEDED(client.ExchangeKey());
    EXPECT_REFUSED(client.Configure(protect), "wrong order: the channel is not initialised");
    ASSERT_HRESULT_SUCCEEDED(client.Configure(initialize));

    // One flipped bit each in the tag's first and last byte, in the sequence number's lowest byte
    // at 36 and in the body's last byte at 43. The changed number is reported as a wrong tag too,
    // so the driver checks the tag before it looks at the number.
    for (size_t offset : {0, 15, 36, 43}) {
        ByteVector changed = protect;
        changed[offset] ^= 1;
        EXPECT_REFUSED(client.Configure(changed), "wrong tag");
    }
    // A second body word makes 48 bytes out of 44. The command is correctly signed, so the length
    // alone is at fault.
    EXPECT_REFUSED(client.Configure(client.Command(kProtection, 0, {1, 0})), "wrong length");
    EXPECT_REFUSED(client.Configure(client.Command(kProtection, 1, {1})), "wrong sequence number");
    // Still number 0: none of the refusals for tag, length or number has used it up. The same
    // bytes sent again are then out of sequence, which is what stops a replay.
    EXPECT_HRESULT_SUCCEEDED(client.Configure(protect));
    EXPECT_REFUSED(client.Configure(protect), "wrong sequence number");
    // Here the tag and the number are right and the content is wrong, and such a command does use
    // up its number. That is why the next one carries 2.
    EXPECT_REFUSED(client.Configure(client.Command(kCryptoSession, 1, {0, 4, 8})), "wrong crypto-session handle");
    EXPECT_REFUSED(client.Configure(client.Command(kCryptoSession, 2, {4, 0, 0})), "wrong decoder handle");

    // Three queries with one mistake each: 52 bytes of answer instead of 48, number 8 where 7 is
    // due, and the status query of the other interface. None of them uses up number 7, with which
    // the last query succeeds.
    EXPECT_EQ(client.Query(kStatus, 7, 52), std::nullopt);
    EXPECT_EQ(client.Query(kStatus, 8), std::nullopt);
    EXPECT_EQ(client.Query(kVelorSessionStatusQueryD3D9, 7), std::nullopt);
    EXPECT_EQ(TakeViolations(), (Names{"wrong length", "wrong sequence number", "unknown query"}));
    EXPECT_EQ(client.Query(kStatus, 7), 1u);

    // Clients without a channel get heavy mode directly. Once a channel has been initialised, as
    // here, the crypto session must be bound through it first, and that holds for decryption as
    // well as for requests.
    EXPECT_REFUSED(client.Send(HeavyMode()), "wrong order: the crypto session is not bound");
    Decrypt(client);
    EXPECT_EQ(TakeViolations(), Names{"wrong order: the crypto session is not bound"});
}

TEST_F(Driver, SharesResourcesOnceProtectionIsOnAndWithAProcessHandleThatOnlyNamesIt)
{
    // The two kinds of sharing. The window manager comes first and is named by a null handle;
    // after it a process may be named by its handle.
    constexpr uint32_t kWindowManager = 1, kByHandle = 2;
    Client11 client;
    StartChannel(client, 1);
    // Two handles to this same process that differ in their rights alone, so a different outcome
    // for them can come from nothing but the access that they grant.
    const HANDLE named = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, TRUE, GetCurrentProcessId());
    const HANDLE mighty = OpenProcess(PROCESS_ALL_ACCESS, TRUE, GetCurrentProcessId());
    // StartChannel has used command number 0. The lambda counts up on each call, refused or not,
    // because the driver uses up the number of a well-signed command even when it rejects the
    // content.
    uint32_t sequence = 1;
    const auto share = [&](uint32_t kind, HANDLE process) {
        const auto word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(process));
        return client.Configure(client.Command(kSharedResource, sequence++, {kind, word, 1}));
    };

    // The very command that succeeds further down, sent before protection is on.
    EXPECT_REFUSED(share(kWindowManager, nullptr), "wrong order: resources are shared before protection is on");
    Must(client.Configure(client.Command(kProtection, sequence++, {1})));
    EXPECT_REFUSED(share(kByHandle, named), "wrong order: a process shares before the window manager");
    // The window manager's kind goes with a null handle; a real one is refused, even though it is
    // the handle that sharing by process accepts later.
    EXPECT_REFUSED(share(kWindowManager, named), "unknown process");
    Must(share(kWindowManager, nullptr));
    // The handle with full access is turned down although it names the right process: a handle
    // must grant the query right and no more.
    EXPECT_REFUSED(share(kByHandle, mighty), "the process handle grants the wrong access");
    EXPECT_REFUSED(share(kByHandle, nullptr), "unknown process");
    EXPECT_HRESULT_SUCCEEDED(share(kByHandle, named));
    CloseHandle(named);
    CloseHandle(mighty);
}

TEST_F(Driver, RefusesAnRsaKeyRecordThatDoesNotHoldTogetherAtOnce)
{
    ByteVector modulus;
    // The modulus is that of a real certificate, so the first case is a key that can be imported,
    // and the others differ from it in one respect each.
    WrapSessionKey(driver::Certificate(), L"SHA512", &modulus);
    const ByteVector exponent = {1, 0, 1};
    // Lays out the blob by hand: header, exponent, modulus and `extra` zero bytes at the end. The
    // lengths in the header are those of the vectors, while the bit length is given apart so that
    // it can contradict them. The two prime lengths are 0, as in a public key.
    const auto record = [&](ULONG bits, const ByteVector& e, const ByteVector& n, size_t extra = 0) {
        const BCRYPT_RSAKEY_BLOB header{BCRYPT_RSAPUBLIC_MAGIC, bits, ULONG(e.size()), ULONG(n.size()), 0, 0};
        ByteVector bytes(reinterpret_cast<const uint8_t*>(&header), reinterpret_cast<const uint8_t*>(&header + 1));
        bytes.insert(bytes.end(), e.begin(), e.end());
        bytes.insert(bytes.end(), n.begin(), n.end());
        bytes.resize(bytes.size() + extra);
        return bytes;
    };
    // 2048 for a modulus of 256 bytes. The second case then passes 256, the length in bytes, and
    // the third 2056, a single byte too many.
    const ULONG bits = ULONG(modulus.size() * 8);
    constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
    // One byte longer than the modulus and truly present in the record, so the lengths still add
    // up and the exponent's size is the sole fault.
    const ByteVector longExponent(modulus.size() + 1, 1);
    const struct {
        const char* name;
        ByteVector record;
        NTSTATUS status;
    } cases[] = {
        {"sound", record(bits, exponent, modulus), 0},
        {"bit length in bytes", record(ULONG(modulus.size()), exponent, modulus), kInvalidParameter},
        {"bit length a byte over", record(bits + 8, exponent, modulus), kInvalidParameter},
        {"exponent longer than the modulus", record(bits, longExponent, modulus), kInvalidParameter},
        {"no exponent", record(bits, {}, modulus), kInvalidParameter},
        {"bytes after the numbers", record(bits, exponent, modulus, 1), kInvalidParameter},
    };
    BCRYPT_ALG_HANDLE rsa = nullptr;
    ASSERT_EQ(BCryptOpenAlgorithmProvider(&rsa, BCRYPT_RSA_ALGORITHM, nullptr, 0), 0);
    // The status must come from the import itself and not from a later encryption. A key that was
    // imported is destroyed whatever the comparison said, so that an unexpected success does not
    // leak it.
    for (const auto& [name, bytes, status] : cases) {
        BCRYPT_KEY_HANDLE key = nullptr;
        EXPECT_EQ(BCryptImportKeyPair(rsa, nullptr, BCRYPT_RSAPUBLIC_BLOB, &key, const_cast<uint8_t*>(bytes.data()),
                                      ULONG(bytes.size()), 0),
                  status)
            << name;
        if (key)
            BCryptDestroyKey(key);
    }
    BCryptCloseAlgorithmProvider(rsa, 0);
}

TEST_F(Driver, TakesNoKeyExchangeThatIsNotBelowTheModulus)
{
    ByteVector modulus;
    // A ciphertext c and c plus the modulus leave the same remainder and would decrypt alike, so
    // the larger number has to be refused for its size. It fits into the same number of bytes only
    // when c is small enough. OAEP gives a new c on each round, and the loop tries until one has
    // room.
    for (int tries = 0; tries < 100; ++tries) {
        const ByteVector wrapped = WrapSessionKey(driver::Certificate(), L"SHA512", &modulus);
        ASSERT_EQ(wrapped.size(), modulus.size());
        // The untouched ciphertext must unwrap, or the refusal of the larger one would prove
        // nothing.
        ASSERT_NE(driver::UnwrapSessionKey(wrapped), std::nullopt);
        // The same number plus the modulus, where that still fits.
        ByteVector beyond(wrapped.size());
        unsigned carry = 0;
        // Big-endian addition from the last byte to the first. With 0xF0 + 0x20 the sum is 0x110:
        // 0x10 is stored and 1 is carried into the byte before.
        for (size_t i = wrapped.size(); i-- > 0;) {
            carry += wrapped[i] + modulus[i];
            beyond[i] = static_cast<uint8_t>(carry);
            carry >>= 8;
        }
        // A carry left over means that the sum needs one more byte, so this ciphertext cannot
        // serve and the next round draws another.
        if (carry == 0) {
            EXPECT_EQ(driver::UnwrapSessionKey(beyond), std::nullopt);
            return;
        }
    }
    FAIL() << "no ciphertext had room for the modulus";
}

TEST_F(Driver, ProtectedPathDemandsItsOrderOnEveryRoad)
{
    // The steps that the three interfaces have in common, run on a client that has heavy mode or,
    // for the decoder, a service. Refused requests do not undo progress: after each mistake the
    // walk continues from where it was.
    const auto check_after_heavy_mode = [](DriverClient& client) {
        EXPECT_REFUSED(client.Send(SetKey(kKey)), "wrong order: the handle has not been fetched");
        // 24 bytes of answer where the function gives 20. The next request has the right sizes but
        // another first word.
        EXPECT_REFUSED(client.Send({524, GetHandle().input, 24}), "wrong length");
        EXPECT_REFUSED(client.Send({524, {0x20000, 16, 0, 0}, 20}), "wrong mode");
        EXPECT_HRESULT_SUCCEEDED(client.Send(GetHandle()));
        // Eight words are one short. The nine words of 4 in the next line have the right length
        // and kind, but words 5 to 8, behind the 16-byte key, should be zero.
        EXPECT_REFUSED(client.Send({523, Words(8), 0}), "wrong length");
        EXPECT_REFUSED(client.Send({523, Words(9, 4), 0}), "the unused half of the record is not zero");
        for (const uint32_t otherKind : {0, 1}) {
            PathRequest key = SetKey(kKey);
            // SetKey writes 4 here, the one kind that the driver takes; the rest of the record
            // stays valid.
            key.input[0] = otherKind;
            EXPECT_REFUSED(client.Send(key), "unknown kind of key");
        }
        EXPECT_REFUSED(client.Send({523, SetKey(kKey).input, 4}), "an answer is offered to a request that has none");
        EXPECT_HRESULT_SUCCEEDED(client.Send(SetKey(kKey)));
        // Reads back what the driver stored, which shows that the key is taken from the right
        // place in the record and in the right byte order.
        EXPECT_EQ(ToHex(driver::StreamKey().value()), ToHex(kKey));
    };

    Client11 client11;
    Client9 client9;
    // Both clients are alive at once, and the first is still served although the session of the
    // second is newer. A newer session replaces those of its own interface, not those of the
    // other.
    for (DriverClient* client : std::array<DriverClient*, 2>{&client11, &client9}) {
        EXPECT_REFUSED(client->Send(GetHandle()), "wrong order: no heavy mode yet");
        EXPECT_HRESULT_SUCCEEDED(client->Send(HeavyMode()));
        check_after_heavy_mode(*client);
    }

    DecoderClient decoder;
    EXPECT_REFUSED(decoder.Send(GetHandle()), "wrong order: no service yet");
    // For the decoder, creating the service takes the place of heavy mode, after which the same
    // checks apply.
    EXPECT_HRESULT_SUCCEEDED(decoder.CreateService());
    check_after_heavy_mode(decoder);
}

TEST_F(Driver, TakesKeysAndBlitsOnlyFromTheNewestCryptoSession)
{
    Client11 client11;
    Client9 client9;
    ComPtr<ID3D11CryptoSession> newer11;
    // A second session on the same device, while the client keeps its first. The Direct3D 9 client
    // gets the same treatment below.
    Must(client11.video_device->CreateCryptoSession(&kVelorCryptoTypeD3D11, &kMpeg2Profile, &kVelorCryptoTypeD3D11,
                                                    &newer11));
    ComPtr<IDirect3DDevice9Video> video9;
    ComPtr<IDirect3DCryptoSession9> newer9;
    HANDLE handle = nullptr;
    Must(client9.device.As(&video9));
    Must(video9->CreateCryptoSession(&kVelorCryptoTypeD3D9, &kMpeg2Profile, &newer9, &handle));

    for (DriverClient* client : std::array<DriverClient*, 2>{&client11, &client9})
        EXPECT_REFUSED(client->Send(HeavyMode()), "the crypto session has been replaced by a newer one");
    // Lends the newer session to the client so that Unlock goes through it and a stream key is in
    // place. After swapping back, the decryption can fail for one reason only, the old session,
    // and not for want of a key.
    std::swap(client11.session, newer11);
    Unlock(client11);
    std::swap(client11.session, newer11);
    Decrypt(client11);
    EXPECT_EQ(TakeViolations(), Names{"the crypto session has been replaced by a newer one"});
}

TEST_F(Driver, ProtectsContentOnlyOnADeviceAndChainMadeForIt)
{
    TestWindow window{8, 6};
    // The right list is this one, with the higher level first. The others differ in their order,
    // in naming a level that does not exist, or in leaving out 11_0.
    const D3D_FEATURE_LEVEL wanted[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
    const D3D_FEATURE_LEVEL reversed[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1};
    const D3D_FEATURE_LEVEL unknown[] = {static_cast<D3D_FEATURE_LEVEL>(0xb200)};
    const D3D_FEATURE_LEVEL newest[] = {D3D_FEATURE_LEVEL_11_1};
    // One row for each mistake. `hr` is the result of creating the device and chain. Where it is
    // S_OK, the fault is a device that came out at too low a level, and the reason is then the
    // refusal of a crypto session on it. `alter` changes the chain's description when levels,
    // flags and usage cannot express the case.
    const struct {
        const char* name;
        std::span<const D3D_FEATURE_LEVEL> levels;
        UINT flags;
        UINT usage;
        HRESULT hr;
        const char* reason;
        void (*alter)(DXGI_SWAP_CHAIN_DESC&) = nullptr;
    } cases[] = {
        {"the runtime's levels", {}, 0, 0x60, S_OK, "a crypto session on a device below the hardware's level"},
        {"11_0 first", reversed, 0, 0x60, S_OK, "a crypto session on a device below the hardware's level"},
        {"an unknown level", unknown, 0, 0x60, E_INVALIDARG, "unknown feature level"},
        {"11_1 alone", newest, 0, 0x60, E_INVALIDARG, "no feature level that the maker's older adapters have"},
        {"the debug layer", wanted, D3D11_CREATE_DEVICE_DEBUG, 0x60, DXGI_ERROR_SDK_COMPONENT_MISSING,
         "the debug layer, which end users do not have"},
        {"buffers for shaders too", wanted, 0, 0x70, DXGI_ERROR_INVALID_CALL,
         "buffers that are not render targets of the chain alone"},
        {"no back buffers", wanted, 0, DXGI_USAGE_RENDER_TARGET_OUTPUT, DXGI_ERROR_INVALID_CALL,
         "buffers that are not render targets of the chain alone"},
        {"no locking of its own", wanted, D3D11_CREATE_DEVICE_SINGLETHREADED, 0x60, E_INVALIDARG,
         "creation flags beyond BGRA support"},
        {"the output's rate", reversed, 0, 0x60, S_OK, "a crypto session on a device below the hardware's level",
         [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferDesc.RefreshRate = {}; }},
        {"a rate of its own", wanted, 0, 0x60, DXGI_ERROR_INVALID_CALL, "a refresh rate that the output does not have",
         [](DXGI_SWAP_CHAIN_DESC& d) {
             // The test's output runs at 60 Hz, so 30/1 is a rate that it does not have. Leaving
             // the rate at zero, as an earlier row does, asks for the output's own.
             d.BufferDesc.RefreshRate = {30, 1};
         }},
        {"an order of scan lines", wanted, 0, 0x60, DXGI_ERROR_INVALID_CALL, "a display mode for a windowed chain",
         [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE; }},
        {"switching modes", wanted, 0, 0x60, DXGI_ERROR_INVALID_CALL, "swap-chain flags other than protection",
         [](DXGI_SWAP_CHAIN_DESC& d) { d.Flags |= DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A width and a height of 0 are the window's, and a rate of 0 the output's.
        DXGI_SWAP_CHAIN_DESC description{{0, 0, {60, 1}, DXGI_FORMAT_B8G8R8A8_UNORM, {}, {}},
                                         {1, 0},
                                         c.usage,
                                         2,
                                         window.Handle(),
                                         TRUE,
                                         DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                         DXGI_SWAP_CHAIN_FLAG_HW_PROTECTED};
        // Runs on a fresh description for each case, so no change carries over to the next.
        if (c.alter)
            c.alter(description);
        ComPtr<IDXGISwapChain> chain;
        ComPtr<ID3D11Device> device;
        D3D_FEATURE_LEVEL level{};
        // An empty list arrives as a null pointer with a count of 0, which makes the runtime try
        // its default levels. That list has no 11_1, so the device ends at 11_0.
        const HRESULT hr = D3D11CreateDeviceAndSwapChain(
            nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT | c.flags, c.levels.data(),
            c.levels.size(), D3D11_SDK_VERSION, &description, &chain, &device, &level, nullptr);
        EXPECT_EQ(hr, c.hr);
        // The cases that get a device check two things: the zeros in the description were filled
        // in, with 8 x 6 from the window and 60/1 from the output, and the device is at 11_0, for
        // which no crypto session may be made.
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_0);
            DXGI_SWAP_CHAIN_DESC made{};
            Must(chain->GetDesc(&made));
            EXPECT_EQ(made.BufferDesc.Width, 8u);
            EXPECT_EQ(made.BufferDesc.Height, 6u);
            EXPECT_EQ(made.BufferDesc.RefreshRate.Numerator, 60u);
            EXPECT_EQ(made.BufferDesc.RefreshRate.Denominator, 1u);
            ComPtr<ID3D11VideoDevice> video;
            ComPtr<ID3D11CryptoSession> session;
            Must(device.As(&video));
            EXPECT_HRESULT_FAILED(
                video->CreateCryptoSession(&kVelorCryptoTypeD3D11, &kMpeg2Profile, &kVelorCryptoTypeD3D11, &session));
        }
        // Exactly one violation for each case, whether it arose at the creation or at the crypto
        // session.
        EXPECT_EQ(TakeViolations(), Names{c.reason});
    }

    Client11 client;
    ComPtr<IDXGIFactory> factory;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIOutput> output;
    Must(CreateDXGIFactory(IID_PPV_ARGS(factory.GetAddressOf())));
    Must(factory->EnumAdapters(0, &adapter));
    Must(adapter->EnumOutputs(0, &output));
    // The output is the right one for this adapter, but a chain that stays in its window must not
    // name one. The same call with a null output succeeds.
    EXPECT_REFUSED(client.chain->SetFullscreenState(FALSE, output.Get()), "an output for a chain in a window");
    EXPECT_HRESULT_SUCCEEDED(client.chain->SetFullscreenState(FALSE, nullptr));
}

TEST_F(Driver, RefusesViewsAndStreamsThatTheTexturesCannotHave)
{
    Client11 client;
    // One level and one slice in a format that the processor both reads and writes, so the
    // refusals below can only come from the view descriptions.
    const auto texture = client.Texture(8, 6, D3D11_USAGE_DEFAULT, 0, 0, nullptr, DXGI_FORMAT_B8G8R8A8_UNORM);
    const D3D11_VIDEO_PROCESSOR_CONTENT_DESC content{{}, {}, 8, 6, {}, 8, 6, {}};
    ComPtr<ID3D11VideoProcessorEnumerator> enumerator;
    ComPtr<ID3D11VideoProcessor> processor;
    Must(client.video_device->CreateVideoProcessorEnumerator(&content, &enumerator));
    Must(client.video_device->CreateVideoProcessor(enumerator.Get(), Client11::kSingleFrames, &processor));

    ComPtr<ID3D11VideoProcessorInputView> input;
    ComPtr<ID3D11VideoProcessorOutputView> output;
    ComPtr<ID3D11RenderTargetView> view;
    // The first number of the inner pair is the mip level and the second the array slice, both
    // counted from 0, so a 1 asks for something that this texture lacks. A FourCC of 0 means the
    // texture's own format, and the third entry names another one.
    const std::pair<D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC, const char*> inputs[] = {
        {{0, D3D11_VPIV_DIMENSION_TEXTURE2D, {{1, 0}}}, "a second level"},
        {{0, D3D11_VPIV_DIMENSION_TEXTURE2D, {{0, 1}}}, "a second slice"},
        {{MAKEFOURCC('N', 'V', '1', '2'), D3D11_VPIV_DIMENSION_TEXTURE2D, {}}, "another format"},
    };
    for (const auto& [description, name] : inputs) {
        SCOPED_TRACE(name);
        EXPECT_REFUSED(
            client.video_device->CreateVideoProcessorInputView(texture.Get(), enumerator.Get(), &description, &input),
            "the view is not of the texture's one slice");
    }
    const D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC second_level{D3D11_VPOV_DIMENSION_TEXTURE2D, {{1}}};
    EXPECT_REFUSED(
        client.video_device->CreateVideoProcessorOutputView(texture.Get(), enumerator.Get(), &second_level, &output),
        "the view is not of the texture's one slice");
    D3D11_RENDER_TARGET_VIEW_DESC other_format{DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_RTV_DIMENSION_TEXTURE2D, {}};
    EXPECT_REFUSED(client.device->CreateRenderTargetView(texture.Get(), &other_format, &view),
                   "the view is not of the texture's one slice");
    // An unknown format leaves the choice to the texture, so the description that was refused with
    // a foreign format is now accepted.
    other_format.Format = DXGI_FORMAT_UNKNOWN;
    EXPECT_HRESULT_SUCCEEDED(client.device->CreateRenderTargetView(texture.Get(), &other_format, &view));

    const D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC input_description{0, D3D11_VPIV_DIMENSION_TEXTURE2D, {}};
    const D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC output_description{D3D11_VPOV_DIMENSION_TEXTURE2D, {}};
    const auto source = client.Texture(8, 6, D3D11_USAGE_DEFAULT, 0, 0);
    Must(
        client.video_device->CreateVideoProcessorInputView(source.Get(), enumerator.Get(), &input_description, &input));
    Must(client.video_device->CreateVideoProcessorOutputView(texture.Get(), enumerator.Get(), &output_description,
                                                             &output));
    D3D11_VIDEO_PROCESSOR_STREAM stream{};
    stream.Enable = TRUE;
    // Claims a past frame, although the processor was made for the conversion that takes single
    // pictures. Surface and views are valid, which leaves the number of frames as the one fault.
    stream.PastFrames = 1;
    stream.pInputSurface = input.Get();
    EXPECT_REFUSED(client.video->VideoProcessorBlt(processor.Get(), output.Get(), 0, 1, &stream),
                   "more frames than the conversion takes");
}

TEST_F(Driver, Direct3D11RefusesDescriptionsWhoseFieldsDoNotGoTogether)
{
    Client11 client;
    const uint32_t pixels[8 * 6] = {};
    // 8 pixels of 4 bytes make a row of 32 bytes, without padding.
    const D3D11_SUBRESOURCE_DATA data{pixels, 32, sizeof pixels};
    constexpr UINT kRender = D3D11_BIND_RENDER_TARGET;
    constexpr UINT kRead = D3D11_BIND_SHADER_RESOURCE;
    // Each entry breaks one rule of a description that starts as an 8 x 6 render target. Where an
    // earlier rule would strike first, `alter` changes more fields so that the intended one is
    // reached. The size allows four levels (8, 4, 2, 1), so 5 are too many, while 2 are possible
    // and fail only as not plain. `with_data` passes initial pixels.
    const struct {
        const char* reason;
        void (*alter)(D3D11_TEXTURE2D_DESC&);
        bool with_data = false;
    } cases[] = {
        {"more levels than the size has", [](D3D11_TEXTURE2D_DESC& d) { d.MipLevels = 5; }},
        {"an array of no texture or beyond the largest", [](D3D11_TEXTURE2D_DESC& d) { d.ArraySize = 0; }},
        {"a quality level that one sample does not have", [](D3D11_TEXTURE2D_DESC& d) { d.SampleDesc.Quality = 1; }},
        {"samples for a texture that is not drawn on",
         [](D3D11_TEXTURE2D_DESC& d) { d.SampleDesc.Count = 4, d.BindFlags = kRead; }},
        {"bind flags of a buffer", [](D3D11_TEXTURE2D_DESC& d) { d.BindFlags |= D3D11_BIND_VERTEX_BUFFER; }},
        {"a render target that is also a depth buffer",
         [](D3D11_TEXTURE2D_DESC& d) { d.BindFlags |= D3D11_BIND_DEPTH_STENCIL; }},
        {"bind flags that the format does not support",
         [](D3D11_TEXTURE2D_DESC& d) { d.BindFlags |= D3D11_BIND_DECODER; }},
        {"bind flags that the format does not support",
         [](D3D11_TEXTURE2D_DESC& d) { d.BindFlags |= D3D11_BIND_UNORDERED_ACCESS; }},
        {"unknown CPU access", [](D3D11_TEXTURE2D_DESC& d) { d.CPUAccessFlags = 1; }},
        {"misc flags of a buffer",
         [](D3D11_TEXTURE2D_DESC& d) { d.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED; }},
        {"unknown misc flags", [](D3D11_TEXTURE2D_DESC& d) { d.MiscFlags = 0x8; }},
        {"mipmaps generated for a texture that is not both drawn on and read",
         [](D3D11_TEXTURE2D_DESC& d) { d.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS; }},
        {"a cube that is not made of square faces",
         [](D3D11_TEXTURE2D_DESC& d) { d.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE; }},
        {"two kinds of sharing",
         [](D3D11_TEXTURE2D_DESC& d) {
             // Either flag alone is a valid way of sharing; it is the pair that contradicts
             // itself.
             d.MiscFlags = D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX;
         }},
        {"a handle for sharing without sharing",
         [](D3D11_TEXTURE2D_DESC& d) { d.MiscFlags = D3D11_RESOURCE_MISC_SHARED_NTHANDLE; }},
        {"a texture for GDI that GDI cannot draw on",
         [](D3D11_TEXTURE2D_DESC& d) { d.MiscFlags = D3D11_RESOURCE_MISC_GDI_COMPATIBLE; }},
        {"an immutable texture without initial data",
         [](D3D11_TEXTURE2D_DESC& d) { d.Usage = D3D11_USAGE_IMMUTABLE, d.BindFlags = kRead; }},
        {"an immutable texture that can be written", [](D3D11_TEXTURE2D_DESC& d) { d.Usage = D3D11_USAGE_IMMUTABLE; },
         true},
        {"a dynamic texture without CPU write alone",
         [](D3D11_TEXTURE2D_DESC& d) {
             // A dynamic texture may be written by the CPU but not read. It is bound for reading
             // by shaders, so that the access flags are the only fault.
             d.Usage = D3D11_USAGE_DYNAMIC, d.BindFlags = kRead, d.CPUAccessFlags = kCpuAccess;
         }},
        {"a dynamic texture that the GPU writes",
         [](D3D11_TEXTURE2D_DESC& d) { d.Usage = D3D11_USAGE_DYNAMIC, d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE; }},
        {"a staging texture bound to the pipeline",
         [](D3D11_TEXTURE2D_DESC& d) { d.Usage = D3D11_USAGE_STAGING, d.CPUAccessFlags = kCpuAccess; }},
        {"a staging texture without CPU access",
         [](D3D11_TEXTURE2D_DESC& d) { d.Usage = D3D11_USAGE_STAGING, d.BindFlags = 0; }},
        {"misc flags for staging",
         [](D3D11_TEXTURE2D_DESC& d) {
             // Bind flags and CPU access are first set as staging requires, which leaves
             // protection as the flag that does not belong.
             d.Usage = D3D11_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = kCpuAccess,
             d.MiscFlags = D3D11_RESOURCE_MISC_HW_PROTECTED;
         }},
        {"unknown usage", [](D3D11_TEXTURE2D_DESC& d) { d.Usage = static_cast<D3D11_USAGE>(4); }},
        {"not a plain 32-bit texture", [](D3D11_TEXTURE2D_DESC& d) { d.MipLevels = 2; }},
        {"a render target with initial data", [](D3D11_TEXTURE2D_DESC&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        D3D11_TEXTURE2D_DESC description{8,       6, 1, 1, DXGI_FORMAT_B8G8R8X8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                         kRender, 0, 0};
        c.alter(description);
        ComPtr<ID3D11Texture2D> texture;
        // Data is passed for just two entries: the immutable render target, which would otherwise
        // fail for having none, and the unaltered description, for which the data itself is the
        // fault.
        EXPECT_REFUSED(client.device->CreateTexture2D(&description, c.with_data ? &data : nullptr, &texture), c.reason);
    }

    // A mapping must be of a kind that the usage and the CPU access allow.
    const D3D11_TEXTURE2D_DESC dynamic{
        8, 6, 1, 1, DXGI_FORMAT_B8G8R8X8_UNORM, {1, 0}, D3D11_USAGE_DYNAMIC, kRead, D3D11_CPU_ACCESS_WRITE, 0};
    ComPtr<ID3D11Texture2D> written;
    Must(client.device->CreateTexture2D(&dynamic, nullptr, &written));
    const auto staging = client.Texture(8, 6, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0);
    // Like Map above, but with flags of the caller's choice. A mapping that succeeds is undone at
    // once, so the next attempt meets an unmapped texture.
    const auto map = [](const ComPtr<ID3D11Texture2D>& texture, UINT flags) {
        ComPtr<IDXGISurface> surface;
        Must(texture.As(&surface));
        DXGI_MAPPED_RECT mapped;
        const HRESULT result = surface->Map(&mapped, flags);
        return FAILED(result) ? result : surface->Unmap();
    };
    // The dynamic texture takes one combination, writing with discard. Reading fails for want of
    // CPU access, and writing without discard fails because a dynamic texture must be mapped with
    // it.
    EXPECT_REFUSED(map(written, DXGI_MAP_READ), "the texture allows no such access");
    EXPECT_REFUSED(map(written, DXGI_MAP_WRITE),
                   "a discard of a texture that is not dynamic, or a dynamic one mapped otherwise");
    EXPECT_HRESULT_SUCCEEDED(map(written, DXGI_MAP_WRITE | DXGI_MAP_DISCARD));
    // The staging texture was made for reading alone and cannot discard, so of these four attempts
    // just the plain read succeeds.
    EXPECT_REFUSED(map(staging, DXGI_MAP_WRITE), "the texture allows no such access");
    EXPECT_REFUSED(map(staging, DXGI_MAP_READ | DXGI_MAP_DISCARD),
                   "a discard of a texture that is not dynamic, or a dynamic one mapped otherwise");
    EXPECT_REFUSED(map(staging, DXGI_MAP_READ | 8), "unknown map flags");
    EXPECT_HRESULT_SUCCEEDED(map(staging, DXGI_MAP_READ));

    driver::Settings unprotected;
    unprotected.hardware_protection = false;
    // Set before the second client makes its device. The description below has the same usage,
    // binding and protection flag as the targets of Decrypt, and is refused here because the
    // device protects nothing.
    driver::Configure(unprotected);
    const Client11 other;
    const D3D11_TEXTURE2D_DESC protect{8,
                                       6,
                                       1,
                                       1,
                                       DXGI_FORMAT_B8G8R8X8_UNORM,
                                       {1, 0},
                                       D3D11_USAGE_DEFAULT,
                                       kRender,
                                       0,
                                       D3D11_RESOURCE_MISC_HW_PROTECTED};
    ComPtr<ID3D11Texture2D> texture;
    EXPECT_REFUSED(other.device->CreateTexture2D(&protect, nullptr, &texture),
                   "a protected texture on a device that protects nothing");
}

TEST_F(Driver, Direct3D11ProcessorReadsAndWritesFormatsOfItsOwn)
{
    Client11 client;
    // The same description is used twice, first with a rate of 30/1 and then with both rates at
    // zero, so the rates alone decide the outcome.
    D3D11_VIDEO_PROCESSOR_CONTENT_DESC content{{}, {30, 1}, 8, 6, {30, 1}, 8, 6, {}};
    ComPtr<ID3D11VideoProcessorEnumerator> enumerator;
    EXPECT_REFUSED(client.video_device->CreateVideoProcessorEnumerator(&content, &enumerator),
                   "a frame rate for pictures that are shown once");
    content.InputFrameRate = content.OutputFrameRate = {};
    Must(client.video_device->CreateVideoProcessorEnumerator(&content, &enumerator));

    // Pictures without alpha come in; what goes out has alpha.
    const std::pair<DXGI_FORMAT, UINT> supports[] = {
        {DXGI_FORMAT_B8G8R8X8_UNORM, D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_INPUT},
        {DXGI_FORMAT_B8G8R8A8_UNORM,
         D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_INPUT | D3D11_VIDEO_PROCESSOR_FORMAT_SUPPORT_OUTPUT},
        {DXGI_FORMAT_NV12, 0},
    };
    for (const auto& [format, expected] : supports) {
        // Starts with bits that no expected value has in full, so a call that left the variable
        // alone would not pass, not even for NV12, where 0 is expected.
        UINT flags = 0xFF;
        Must(enumerator->CheckVideoProcessorFormat(format, &flags));
        EXPECT_EQ(flags, expected) << format;
    }
    // The texture without alpha can be read but not written, in keeping with the table above, so
    // it serves as the input and the one with alpha as the output.
    const auto opaque = client.Texture(8, 6, D3D11_USAGE_DEFAULT, 0, 0);
    const auto with_alpha = client.Texture(8, 6, D3D11_USAGE_DEFAULT, 0, 0, nullptr, DXGI_FORMAT_B8G8R8A8_UNORM);
    const D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC input_description{0, D3D11_VPIV_DIMENSION_TEXTURE2D, {}};
    const D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC output_description{D3D11_VPOV_DIMENSION_TEXTURE2D, {}};
    ComPtr<ID3D11VideoProcessorInputView> input;
    ComPtr<ID3D11VideoProcessorOutputView> output;
    EXPECT_REFUSED(client.video_device->CreateVideoProcessorOutputView(opaque.Get(), enumerator.Get(),
                                                                       &output_description, &output),
                   "the processor does not write this format");
    Must(
        client.video_device->CreateVideoProcessorInputView(opaque.Get(), enumerator.Get(), &input_description, &input));
    Must(client.video_device->CreateVideoProcessorOutputView(with_alpha.Get(), enumerator.Get(), &output_description,
                                                             &output));

    ComPtr<ID3D11VideoProcessor> processor;
    Must(client.video_device->CreateVideoProcessor(enumerator.Get(), Client11::kSingleFrames, &processor));
    // Left is 4 and right is 2. The setters return nothing, so this and the alpha of 1.5 are seen
    // through the list of violations.
    const RECT inside_out{4, 0, 2, 6};
    client.video->VideoProcessorSetStreamDestRect(processor.Get(), 0, TRUE, &inside_out);
    EXPECT_EQ(TakeViolations(), Names{"a rectangle turned inside out"});
    client.video->VideoProcessorSetStreamAlpha(processor.Get(), 0, TRUE, 1.5f);
    EXPECT_EQ(TakeViolations(), Names{"an alpha outside 0 to 1"});
    D3D11_VIDEO_PROCESSOR_STREAM stream{};
    stream.Enable = TRUE;
    stream.pInputSurface = input.Get();
    // The stream is valid but its count is 0.
    EXPECT_REFUSED(client.video->VideoProcessorBlt(processor.Get(), output.Get(), 0, 0, &stream),
                   "no stream, or too many");
    // The second surface would be the right eye of a stereo picture, which this processor does not
    // take.
    stream.pInputSurfaceRight = input.Get();
    EXPECT_REFUSED(client.video->VideoProcessorBlt(processor.Get(), output.Get(), 0, 1, &stream),
                   "surfaces beyond the stream's one");
    // With that member cleared the blit goes through, so neither the refused settings nor the
    // refused blits have spoilt the processor.
    stream.pInputSurfaceRight = nullptr;
    EXPECT_HRESULT_SUCCEEDED(client.video->VideoProcessorBlt(processor.Get(), output.Get(), 0, 1, &stream));
}

TEST_F(Driver, Direct3D9RefusesWhatAWindowedOverlayDoesNotTake)
{
    Client9 client;
    ComPtr<IDirect3D9Ex> direct3d;
    ComPtr<IDirect3D9ExOverlayExtension> overlay;
    Must(Direct3DCreate9Ex(D3D_SDK_VERSION, &direct3d));
    Must(direct3d.As(&overlay));
    D3DADAPTER_IDENTIFIER9 identifier;
    EXPECT_REFUSED(direct3d->GetAdapterIdentifier(0, D3DENUM_WHQL_LEVEL, &identifier), "flags for an identifier");
    // A sensible mode that matches the overlay's size; what the driver objects to is that one is
    // given at all for a window.
    D3DDISPLAYMODEEX mode{sizeof mode, 8, 6, 60, D3DFMT_X8R8G8B8, D3DSCANLINEORDERING_PROGRESSIVE};
    D3DOVERLAYCAPS caps;
    EXPECT_REFUSED(overlay->CheckDeviceOverlayType(0, D3DDEVTYPE_HAL, 8, 6, D3DFMT_X8R8G8B8, &mode,
                                                   D3DDISPLAYROTATION_IDENTITY, &caps),
                   "a display mode for an overlay in a window");
    Must(overlay->CheckDeviceOverlayType(0, D3DDEVTYPE_HAL, 8, 6, D3DFMT_X8R8G8B8, nullptr, D3DDISPLAYROTATION_IDENTITY,
                                         &caps));
    ComPtr<IDirect3DDevice9Ex> device;
    D3DPRESENT_PARAMETERS chain = OverlayChain(client.window.Handle(), 8, 6);
    EXPECT_REFUSED(
        direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, client.window.Handle(), kBehaviour9, &chain, nullptr, &device),
        "a focus window for a device in a window");
    // Automatic depth buffers are still off in this chain. Naming a format is enough for the
    // refusal, so a caller must leave the member at zero.
    chain.AutoDepthStencilFormat = D3DFMT_D24S8;
    EXPECT_REFUSED(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, kBehaviour9, &chain, nullptr, &device),
                   "not one plain back buffer");

    // Two plain surfaces, 4 x 4 and 8 x 6, and the 8 x 6 back buffer. The copies below use them to
    // separate a change of size from a plain copy.
    ComPtr<IDirect3DSurface9> plain, other, back_buffer;
    Must(client.device->CreateOffscreenPlainSurfaceEx(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr, 0));
    Must(client.device->CreateOffscreenPlainSurfaceEx(8, 6, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &other, nullptr, 0));
    Must(client.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer));
    // Receives nothing, since each of the three locks is refused for its flag; plain locks have
    // none.
    D3DLOCKED_RECT locked;
    for (const DWORD flags : {D3DLOCK_READONLY, D3DLOCK_DISCARD, D3DLOCK_DONOTWAIT})
        EXPECT_REFUSED(plain->LockRect(&locked, nullptr, flags), "a lock that is not plain");
    const RECT small{0, 0, 4, 4};
    const RECT large{0, 0, 8, 6};
    // Stretching 4 x 4 to 8 x 6 needs a render target, so it fails on the plain surface and works
    // on the back buffer. A copy of equal size between plain surfaces is allowed.
    EXPECT_REFUSED(client.device->StretchRect(plain.Get(), &small, other.Get(), &large, D3DTEXF_NONE),
                   "a stretch onto a surface that is not a render target");
    Must(client.device->StretchRect(plain.Get(), &small, other.Get(), &small, D3DTEXF_NONE));
    Must(client.device->StretchRect(plain.Get(), &small, back_buffer.Get(), &large, D3DTEXF_NONE));
    const RECT inside_out{4, 0, 2, 4};
    EXPECT_REFUSED(client.device->ColorFill(plain.Get(), &inside_out, 0), "a rectangle turned inside out");
    // The rectangle is well formed but larger than the 4 x 4 surface. This is an ordinary error of
    // the interface and no breach of the driver's rules, so the call fails and the list stays
    // empty.
    EXPECT_EQ(client.device->ColorFill(plain.Get(), &large, 0), D3DERR_INVALIDCALL) << "beyond the surface";
    EXPECT_EQ(TakeViolations(), Names{});
}

TEST_F(Driver, Direct3D9LocksNoBackBufferAndKeepsFormatsApart)
{
    // The decoder client is used because its device has already proved that it can make a decoder;
    // the refusals here are about surfaces and blits, not about the device.
    DecoderClient client;
    ComPtr<IDirect3DSurface9> back_buffer;
    D3DLOCKED_RECT locked;
    Must(client.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer));
    EXPECT_REFUSED(back_buffer->LockRect(&locked, nullptr, 0), "the surface cannot be locked");

    ComPtr<IDirectXVideoDecoderService> decoders;
    ComPtr<IDirectXVideoProcessorService> processors;
    Must(DXVA2CreateVideoService(client.device.Get(), IID_PPV_ARGS(decoders.GetAddressOf())));
    Must(DXVA2CreateVideoService(client.device.Get(), IID_PPV_ARGS(processors.GetAddressOf())));
    // One surface in each service's own format. Each is valid where it belongs, and the test hands
    // it to the other service.
    ComPtr<IDirect3DSurface9> rgb, planar;
    Must(processors->CreateSurface(16, 16, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, 0, DXVA2_VideoProcessorRenderTarget,
                                   &rgb, nullptr));
    Must(decoders->CreateSurface(16, 16, 0, static_cast<D3DFORMAT>(MAKEFOURCC('I', 'M', 'C', '3')), D3DPOOL_DEFAULT, 0,
                                 DXVA2_VideoDecoderRenderTarget, &planar, nullptr));

    DXVA2_VideoDesc description{};
    DXVA2_ConfigPictureDecode configuration{};
    configuration.guidConfigBitstreamEncryption = kVelorDecoderKeyExchangeGuid;
    ComPtr<IDirectXVideoDecoder> decoder;
    EXPECT_REFUSED(
        decoders->CreateVideoDecoder(kVelorDecoderGuid, &description, &configuration, rgb.GetAddressOf(), 1, &decoder),
        "the render target is not the decoder's");

    UINT count = 0;
    GUID* kinds = nullptr;
    EXPECT_REFUSED(processors->GetVideoProcessorDeviceGuids(&description, &count, &kinds),
                   "not a description of plain progressive frames");
    // The same query failed with an all-zero description. Size and a progressive sample format are
    // what it needs, and the description is then reused for creating the processor.
    description.SampleWidth = description.SampleHeight = 16;
    description.SampleFormat.SampleFormat = DXVA2_SampleProgressiveFrame;
    Must(processors->GetVideoProcessorDeviceGuids(&description, &count, &kinds));
    ASSERT_EQ(count, 1u);
    // Copied out before the array goes, since the caller owns it and must free it with
    // CoTaskMemFree.
    const GUID kind = kinds[0];
    CoTaskMemFree(kinds);
    ComPtr<IDirectXVideoProcessor> processor;
    Must(processors->CreateVideoProcessor(kind, &description, D3DFMT_X8R8G8B8, 0, &processor));
    // A neutral blit: contrast, saturation and alpha are 1.0, hue and brightness stay 0, the
    // background is opaque, and the target area equals the constriction size. The checks below
    // each change one thing in it.
    DXVA2_VideoProcessBltParams parameters{};
    parameters.TargetRect = {0, 0, 16, 16};
    parameters.ConstrictionSize = {16, 16};
    parameters.ProcAmpValues.Contrast = parameters.ProcAmpValues.Saturation = parameters.Alpha =
        DXVA2_Fixed32OpaqueAlpha();
    parameters.BackgroundColor.Alpha = 0xFFFF;
    DXVA2_VideoSample sample{};
    sample.SrcSurface = rgb.Get();
    sample.SrcRect = sample.DstRect = parameters.TargetRect;
    sample.SampleFormat.SampleFormat = DXVA2_SampleProgressiveFrame;
    // The input is in order here and the target is not; the next check turns the two round.
    EXPECT_REFUSED(processor->VideoProcessBlt(planar.Get(), &parameters, &sample, 1, nullptr),
                   "the target's format is not the processor's");
    sample.SrcSurface = planar.Get();
    EXPECT_REFUSED(processor->VideoProcessBlt(rgb.Get(), &parameters, &sample, 1, nullptr),
                   "an input's format is not the processor's");

    // Nothing but composing is on offer: a blit that would adjust the colours or the output's alpha is refused.
    ComPtr<IDirect3DSurface9> frame;
    // A second RGB surface, so that the source is not the target. The blit with it succeeds once,
    // which proves the parameters sound before they are spoilt one at a time.
    Must(processors->CreateSurface(16, 16, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, 0, DXVA2_VideoProcessorRenderTarget,
                                   &frame, nullptr));
    sample.SrcSurface = frame.Get();
    Must(processor->VideoProcessBlt(rgb.Get(), &parameters, &sample, 1, nullptr));
    HANDLE complete = nullptr;
    // It is the pointer that is refused; the handle that it points to is null.
    EXPECT_REFUSED(processor->VideoProcessBlt(rgb.Get(), &parameters, &sample, 1, &complete), "a reserved argument");
    parameters.StreamingFlags = 1;
    EXPECT_REFUSED(processor->VideoProcessBlt(rgb.Get(), &parameters, &sample, 1, nullptr), "a reserved member");
    parameters.StreamingFlags = 0;
    // 2.0 in fixed point. Setting it back to zero restores the value with which the blit has
    // already passed.
    sample.PlanarAlpha.Value = 2;
    EXPECT_REFUSED(processor->VideoProcessBlt(rgb.Get(), &parameters, &sample, 1, nullptr),
                   "a planar alpha outside 0 to 1");
    sample.PlanarAlpha = {};
    // Each setting is zeroed alone and then put back, so the second check does not see the first
    // one's change. The reason is picked by comparing the pointer, because the two settings are
    // refused for different reasons.
    for (DXVA2_Fixed32* setting : {&parameters.ProcAmpValues.Contrast, &parameters.Alpha}) {
        const DXVA2_Fixed32 kept = *setting;
        setting->Value = 0;
        EXPECT_REFUSED(processor->VideoProcessBlt(rgb.Get(), &parameters, &sample, 1, nullptr),
                       setting == &parameters.Alpha ? "a translucent output" : "a colour adjustment");
        *setting = kept;
    }
}

TEST_F(Driver, Direct3D11ShowsDecryptedPixelsAndNeverMapsThem)
{
    Client11 client;
    // Decrypting before Unlock fails for want of a key, and the target that it returns is dropped.
    Decrypt(client);
    EXPECT_EQ(TakeViolations(), Names{"wrong order: no stream key yet"});
    Unlock(client);
    const auto picture = Decrypt(client);

    ComPtr<ID3D11Texture2D> back_buffer;
    Must(client.chain->GetBuffer(0, IID_PPV_ARGS(back_buffer.GetAddressOf())));
    // The area is 6 x 4, twice the picture's 3 x 2 in both directions, so each pixel becomes a
    // block of four. What lies outside the area must be the blue background.
    client.Compose(picture.Get(), back_buffer.Get(), {1, 2, 7, 6});
    Must(client.chain->Present(0, 0));
    EXPECT_EQ(client.window.Capture(), Picture::Filled(8, 6, 0x0000FF).Paste(kPlain.Scaled(6, 4), 1, 2));

    // The area is 3 x 2 again, unscaled, and hangs over the corner by one pixel each way, so the
    // window's pixel (0, 0) shows the picture's (1, 1), which is 8a2dae. For blue that gives 0.4 x
    // 174 + 0.6 x 255 = 222.6, rounded to 0xDF; red is 55 and green 18.
    client.Compose(picture.Get(), back_buffer.Get(), {-1, -1, 2, 1}, 0.4f);
    Must(client.chain->Present(0, 0));
    EXPECT_EQ(client.window.Capture().At(0, 0), 0x3712DFu) << "0.4 of 8a2dae and 0.6 of blue";

    EXPECT_REFUSED(Map(picture), "protected content cannot be mapped");
    driver::Settings mappable;
    // With this setting a texture of default usage may have CPU access. That yields a target which
    // the processor can write and the CPU can read, the way by which decrypted pixels could get
    // out.
    mappable.default_usage_cpu_access = true;
    driver::Configure(mappable);
    const auto readable = client.Texture(8, 6, D3D11_USAGE_DEFAULT, kCpuAccess, 0, nullptr, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_HRESULT_SUCCEEDED(Map(readable));
    // Compose throws because the blit fails inside it. The successful mapping before shows that
    // the texture really is readable, so the refusal is what keeps the pixels in.
    EXPECT_ANY_THROW(client.Compose(picture.Get(), readable.Get(), {0, 0, 3, 2}));
    EXPECT_EQ(TakeViolations(), Names{"protected content in an unprotected texture"});
}

TEST_F(Driver, Direct3D9ChecksTheBlitAndNeverLocksItsResult)
{
    Client9 client;
    Unlock(client);
    ComPtr<IDirect3DSurface9> target;
    Must(client.device->CreateOffscreenPlainSurfaceEx(3, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr,
                                                      D3DUSAGE_RESTRICTED_CONTENT));
    // Wraps the caller's memory in a system-memory surface, where the last-but-one argument is the
    // address of the pointer to that memory. `size` is told to the driver separately, so it can
    // disagree with the buffer. The target is captured by reference, and the lambda therefore
    // follows when it is replaced further down.
    const auto decrypt = [&](HANDLE memory, UINT size, std::optional<D3DENCRYPTED_BLOCK_INFO> blocks) {
        ComPtr<IDirect3DSurface9> source;
        Must(client.device->CreateOffscreenPlainSurfaceEx(3, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source, &memory,
                                                          0));
        return client.session->DecryptionBlt(source.Get(), target.Get(), size, blocks ? &*blocks : nullptr, nullptr,
                                             ByteVector(kCounter).data());
    };
    // Copies the result unscaled to (2, 1) and presents with the colour key painted, without which
    // the overlay would not be visible. The target is then filled with black, so that the next
    // picture must come from a new decryption and not from the last one.
    const auto show = [&] {
        ComPtr<IDirect3DSurface9> back_buffer;
        const RECT area{2, 1, 5, 3};
        Must(client.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer));
        Must(client.device->StretchRect(target.Get(), nullptr, back_buffer.Get(), &area, D3DTEXF_NONE));
        Must(client.device->PresentEx(nullptr, nullptr, nullptr, nullptr, D3DPRESENT_UPDATECOLORKEY));
        Must(client.device->ColorFill(target.Get(), nullptr, 0));
        return client.window.Capture().Crop(2, 1, 3, 2);
    };

    const D3DENCRYPTED_BLOCK_INFO blocks{kRowBytes, kPitch - kRowBytes, 0};
    EncryptedRows pitched;
    EncryptedRows packed(kRowBytes);
    // 112 bytes hold both rows, but the driver wants two full pitches, 128.
    EXPECT_REFUSED(decrypt(pitched.bytes, 112, blocks), "wrong length");
    // The packed rows are 24 bytes, and a length must be a multiple of 16, so callers pass 32, of
    // which the last 8 are zero here.
    EXPECT_REFUSED(decrypt(packed.bytes, 24, std::nullopt), "the length is not block-aligned");
    EXPECT_REFUSED(decrypt(packed.bytes + 4, 32, std::nullopt), "the buffer is not aligned");
    // Without a gap between the rows, the description no longer adds up to the 128 bytes given.
    EXPECT_REFUSED(decrypt(packed.bytes, 128, {{kRowBytes, 0, 0}}), "the block description does not fit the surface");
    // The rows are packed, so the second one lies in bytes 12 to 23, where the description says
    // that there is padding.
    EXPECT_REFUSED(decrypt(packed.bytes, 128, blocks), "the padding is not zero");

    // Both layouts, each with the description that belongs to it, must give the same picture.
    Must(decrypt(pitched.bytes, 128, blocks));
    EXPECT_EQ(show(), kPlain);
    Must(decrypt(packed.bytes, 32, std::nullopt));
    EXPECT_EQ(show(), kPlain);

    D3DLOCKED_RECT locked;
    EXPECT_REFUSED(target->LockRect(&locked, nullptr, 0), "protected content cannot be mapped");

    // The buttons of a pad come packed, without a block description, and are decrypted into plain surfaces for the
    // video processor to compose. That form alone may decrypt into a surface without restricted content.
    Must(client.device->CreateOffscreenPlainSurfaceEx(3, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                      target.ReleaseAndGetAddressOf(), nullptr, 0));
    // The same rows and description succeeded a few lines above; only the target's usage has
    // changed.
    EXPECT_REFUSED(decrypt(pitched.bytes, 128, blocks), "a decryption into a surface without restricted content");
    Must(decrypt(packed.bytes, 32, std::nullopt));
    EXPECT_EQ(show(), kPlain);
    // The surface has no restricted usage, and yet it cannot be locked: having been decrypted into
    // is enough to protect it.
    EXPECT_REFUSED(target->LockRect(&locked, nullptr, 0), "protected content cannot be mapped");
}

TEST_F(Driver, Direct3D9OverlayShowsOnlyWhereTheWindowHoldsItsKey)
{
    Client9 client;
    ComPtr<IDirect3DSurface9> back_buffer;
    Must(client.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer));
    // Fills the back buffer, presents it and returns what the window then shows. Passing no flag
    // presents the picture but leaves the colour key as it is.
    const auto present = [&](D3DCOLOR colour, DWORD flags) {
        Must(client.device->ColorFill(back_buffer.Get(), nullptr, colour));
        Must(client.device->PresentEx(nullptr, nullptr, nullptr, nullptr, flags));
        return client.window.Capture();
    };
    // What the window shows as long as no overlay is visible in it.
    const Picture blank = Picture::Filled(8, 6, TestWindow::kBlank);
    EXPECT_EQ(present(0xFF0000FF, 0), blank) << "no key painted yet";
    // The same colour as before, now with the key painted. The alpha byte does not appear in a
    // captured picture.
    EXPECT_EQ(present(0xFF0000FF, D3DPRESENT_UPDATECOLORKEY), Picture::Filled(8, 6, 0x0000FF));

    // GDI drawing over the window hides the overlay there until a present paints the key again.
    const HDC dc = GetDC(client.window.Handle());
    const HBRUSH green = CreateSolidBrush(RGB(0, 0xFF, 0));
    // Columns 2 to 4 and rows 1 and 2, as the right and bottom edges do not count, which makes the
    // 3 x 2 patch expected below.
    const RECT drawn{2, 1, 5, 3};
    FillRect(dc, &drawn, green);
    DeleteObject(green);
    ReleaseDC(client.window.Handle(), dc);
    // The new colour proves that the present took effect around the patch, while the green that
    // GDI drew stays visible. Painting the key then covers it.
    EXPECT_EQ(present(0xFFFF0000, 0), Picture::Filled(8, 6, 0xFF0000).Paste(Picture::Filled(3, 2, 0x00FF00), 2, 1));
    EXPECT_EQ(present(0xFFFF0000, D3DPRESENT_UPDATECOLORKEY), Picture::Filled(8, 6, 0xFF0000));
}

TEST_F(Driver, GivesTheTroubleThatATestOrders)
{
    Client11 client;
    StartChannel(client, 1);
    const std::string query = "ID3D11VideoContext::QueryAuthenticatedChannel(Status)";

    // Drops the calls made by the setup, so that the second call counted from here is the second
    // query.
    driver::ClearCalls();
    driver::FailNthCall(2);
    EXPECT_EQ(client.Query(kStatus, 1), 1u);
    // The ordered failure still uses up number 2, since the next query succeeds with 3.
    EXPECT_EQ(client.Query(kStatus, 2), std::nullopt);
    EXPECT_EQ(client.Query(kStatus, 3), 1u);
    EXPECT_EQ(driver::FailedCalls(), Names{query});
    // Round brackets, so this is three copies of the name: failed calls are counted along with the
    // others.
    EXPECT_EQ(driver::FailableCalls(), Names(3, query));
    EXPECT_EQ(driver::CallCount("Status"), 3u);
    // An ordered failure is trouble of the driver's making and not the caller's fault, so it
    // leaves no violation.
    EXPECT_EQ(driver::Violations(), Names{});

    // Byte 44 is the lowest of the word that Query returns. It goes from 0x01 to 0xFE, all its
    // bits turned over, and because the tag is made valid again the wrong value gets through.
    driver::CorruptAnswer("Status", 44, driver::Tag::Valid);
    EXPECT_EQ(client.Query(kStatus, 4), 0xFEu);
    // Here the tag is left as it was, so Query notices the change and returns nothing. The number
    // 5 is used up all the same.
    driver::CorruptAnswer("QueryAuthenticatedChannel", 45);
    EXPECT_EQ(client.Query(kStatus, 5), std::nullopt);
    driver::ClearTrouble();

    // Number 6 is the next for queries, and 1 is the next for commands after the initialising one.
    // Binding comes before Unlock, because this client has a channel.
    BindSession(client, 6, 1);
    Unlock(client);
    // A lost session changes the status from 1 to 0 and takes the stream key with it, but the
    // channel goes on answering. A fresh client then has a working session again.
    driver::LoseSession();
    EXPECT_EQ(client.Query(kStatus, 7), 0u);
    EXPECT_EQ(driver::StreamKey(), std::nullopt);
    Client11 next;
    StartChannel(next, 1);
    EXPECT_EQ(next.Query(kStatus, 1), 1u);
}

TEST_F(Driver, NoticesLeaksLateCallsAndASecondThread)
{
    // Declared outside the block, so that it outlasts the client and its device.
    IDirect3DCryptoSession9* session = nullptr;
    {
        Client9 client;
        // The hook runs while the main thread is still inside HeavyMode. Waiting for the second
        // thread there makes the overlap certain and not a matter of timing.
        driver::SetHook("HeavyMode", [&] {
            std::thread([&] { client.device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0); }).join();
        });
        Must(client.Send(HeavyMode()));
        EXPECT_EQ(TakeViolations(), Names{"two threads inside the device at once"});
        // Detach hands over the reference without releasing it, so the session survives the client
        // and must turn up as a live object.
        session = client.session.Detach();
    }
    EXPECT_EQ(driver::LiveObjects(), Names{"IDirect3DCryptoSession9"});
    // The first release gives up the last reference; the second is the late call, which the
    // simulated object can still record where a real one would be undefined behaviour.
    session->Release();
    session->Release();
    EXPECT_EQ(TakeViolations(), Names{"the object has been released"});
}

size_t HeapBlocks()
{
    size_t blocks = 0;
    // A zeroed entry starts the walk at the first block, and the loop ends at the first result
    // other than _HEAPOK, be it the end of the heap or an error. Free blocks are visited but not
    // counted, and the walk itself allocates nothing.
    for (_HEAPINFO entry{}; _heapwalk(&entry) == _HEAPOK;)
        blocks += entry._useflag == _USEDENTRY;
    return blocks;
}

TEST_F(Driver, LeavesNothingOnTheHeap)
{
    // A whole life from creation to present. Unlock and Decrypt come before the channel is
    // started, because afterwards the session would have to be bound first.
    const auto session = [] {
        Client11 client;
        Unlock(client);
        Decrypt(client);
        StartChannel(client, 1);
        Must(client.chain->Present(0, 0));
    };
    // A first run outside the count, so that whatever is allocated once and kept is already part
    // of the figure to compare with.
    session();
    const size_t before = HeapBlocks();
    // Guards against a heap walk that finds nothing, with which the comparison at the end would
    // hold without meaning anything.
    ASSERT_GT(before, 0u);
    for (int i = 0; i < 5; ++i)
        session();
    // One block lost in each run would show as five more here.
    EXPECT_EQ(HeapBlocks(), before);
}

} // namespace
} // namespace kiv::test
