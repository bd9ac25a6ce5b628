// The channel's key exchange and tags, on the platform's own CryptoAPI and CNG.
#include "keyexchange/auth_helper.h"
#include "keyexchange/cert_buffer.h"
#include "keyexchange/crypto_errors.h"

#include "driver/driver_control.h"
#include "support/files.h"
#include "support/imports.h"
#include "support/owners.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// NIST SP 800-38B, appendix D.1.
const ByteVector kKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const ByteVector kMessage = FromHex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                                    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
constexpr char kTagOf40Bytes[] = "dfa66747de9ae63030ca32611497c827";

BOOL WINAPI GenerateKnownKey(HCRYPTPROV provider, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key)
{
    struct {
        BLOBHEADER header;
        DWORD length;
        uint8_t bytes[16];
    } blob{{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, algorithm}, flags >> 16 >> 3, {}};
    std::copy(kKey.begin(), kKey.end(), blob.bytes);
    return CryptImportKey(provider, reinterpret_cast<BYTE*>(&blob), sizeof(blob), 0, flags & CRYPT_EXPORTABLE, key);
}

/// The debug lines written while it lives.
struct DebugLines {
    static inline std::string text;
    static void WINAPI Write(const char* line) { text += line; }

    DebugLines() { text.clear(); }
    Redirection redirection{nullptr, "OutputDebugStringA", Write};
};

/// While it lives, one call of a CryptoAPI or CNG function fails.
template <class Result, class... Arguments>
struct FailingCall {
    using Function = Result WINAPI(Arguments...);
    static inline Function* original;
    static inline int callsLeft;
    static inline DWORD error;

    static Result WINAPI Call(Arguments... arguments)
    {
        if (--callsLeft != 0)
            return original(arguments...);
        SetLastError(error);
        return std::is_same_v<Result, NTSTATUS> ? STATUS_INVALID_PARAMETER : FALSE;
    }

    FailingCall(Result(WINAPI*)(Arguments...), const char* name, int nth, DWORD lastError)
        : redirection(nullptr, name, Call)
    {
        original = redirection.Original<Function>();
        callsLeft = nth;
        error = lastError;
    }
    Redirection redirection;
};
/// What each call of CryptEncrypt did while it lives: "block" within a chain, "last into N" for the last block of
/// one into a buffer of N bytes, and "size" before either for a call that only asks how much room it would take.
struct EncryptCalls {
    static inline std::vector<std::string> seen;
    static inline decltype(CryptEncrypt)* original;

    static BOOL WINAPI Call(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                            DWORD room)
    {
        std::string call = data ? "" : "size ";
        call += final ? "last" : "block";
        if (data && final)
            call += " into " + std::to_string(room);
        seen.push_back(call);
        return original(key, hash, final, flags, data, length, room);
    }

    EncryptCalls()
    {
        seen.clear();
        original = redirection.Original<decltype(CryptEncrypt)>();
    }
    Redirection redirection{nullptr, "CryptEncrypt", Call};
};

/// The calls that the watched functions received, in order.
std::vector<std::string>& PlatformCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

/// While it lives, writes down the name of each call of one CryptoAPI or CNG function, in order with the others.
template <int Id, class Result, class... Arguments>
struct Watched {
    using Function = Result WINAPI(Arguments...);
    static inline Function* original;
    static inline const char* name;

    static Result WINAPI Call(Arguments... arguments)
    {
        PlatformCalls().push_back(name);
        return original(arguments...);
    }

    Watched(Result(WINAPI*)(Arguments...), const char* watchedName) : redirection(nullptr, watchedName, Call)
    {
        original = redirection.Original<Function>();
        name = watchedName;
    }
    Redirection redirection;
};

template <int Id, class Result, class... Arguments>
std::shared_ptr<void> Watch(Result(WINAPI* function)(Arguments...), const char* name)
{
    return std::make_shared<Watched<Id, Result, Arguments...>>(function, name);
}

#define WATCH(function) Watch<__LINE__>(function, #function)

#define FAILING(function, nth, error)                                                                                  \
    [] { return std::shared_ptr<void>(new FailingCall(function, #function, nth, static_cast<DWORD>(error))); }

/// Watches the heap of the program while it lives, and can refuse one allocation.
struct HeapWatch {
    template <class Function>
    static Function* Runtime(const char* name)
    {
        return FindExport<Function>(GetModuleHandleW(L"msvcrt.dll"), name);
    }
    static inline auto* const realMalloc = Runtime<decltype(malloc)>("malloc");
    static inline auto* const realCalloc = Runtime<decltype(calloc)>("calloc");
    static inline auto* const realFree = Runtime<decltype(free)>("free");

    static void* Note(void* block)
    {
        blocks += block != nullptr;
        return block;
    }
    static bool Refuses() { return --allocationsLeft == 0; }
    static void* Malloc(size_t size) { return Refuses() ? nullptr : Note(realMalloc(size)); }
    static void* Calloc(size_t count, size_t size) { return Refuses() ? nullptr : Note(realCalloc(count, size)); }
    static void Free(void* block)
    {
        if (!block)
            return;
        auto* const first = static_cast<uint8_t*>(block);
        auto* const end = first + _msize(block);
        freedKeys += std::search(first, end, kKey.begin(), kKey.end()) != end;
        --blocks;
        realFree(block);
    }

    explicit HeapWatch(int refuseNth)
    {
        allocationsLeft = refuseNth;
        blocks = freedKeys = 0;
    }

    static inline int allocationsLeft, blocks, freedKeys;
    Redirection onMalloc{nullptr, "malloc", Malloc};
    Redirection onCalloc{nullptr, "calloc", Calloc};
    Redirection onFree{nullptr, "free", Free};
};

class KeyExchange : public testing::Test {
protected:
    KeyExchange() { driver::SupplyOaep(); }

    HRESULT Init(AuthHelper& helper) { return helper.InitPublicKey(blob_.data(), blob_.size()); }

    /// A channel's life, as far as its first failure.
    HRESULT RunChannel()
    {
        AuthHelper helper;
        HRESULT hr = Init(helper);
        if (SUCCEEDED(hr))
            hr = helper.PrepareKeyExchange(wrapped_.data(), wrapped_.size());
        return SUCCEEDED(hr) ? helper.Sign(kMessage.data(), 40, tag_.data(), tag_.size()) : hr;
    }

    ByteVector blob_ = driver::Certificate();
    ByteVector wrapped_ = ByteVector(256);
    CryptoHelper::Block tag_{};
};

class KnownKey : public KeyExchange {
    Redirection knownKey_{nullptr, "CryptGenKey", GenerateKnownKey};
};

TEST_F(KnownKey, CmacAgreesWithTheStandardInBothModes)
{
    const std::pair<uint32_t, const char*> examples[] = {
        {0, "bb1d6929e95937287fa37d129b756746"},
        {16, "070a16b46b4d4144f79bdd9dd04a287c"},
        {40, kTagOf40Bytes},
        {64, "51f0bebf7e3b9d92fc49741779363cfe"},
    };
    const ByteVector modulus = ReadBytes(DataPath("certificates/rsa.modulus"));
    const ByteVector reversed(modulus.rbegin(), modulus.rend());
    const uint8_t exponent[] = {1, 0, 1};

    HRESULT cngResult = E_FAIL, cryptoApiResult = E_FAIL;
    CryptoHelper cng(modulus.data(), 256, exponent, 3, &cngResult, CryptoHelper::Mode::Cng);
    CryptoHelper cryptoApi(reversed.data(), 256, nullptr, 65537, &cryptoApiResult, CryptoHelper::Mode::CryptoApi);
    ASSERT_EQ(cngResult, S_OK);
    ASSERT_EQ(cryptoApiResult, S_OK);

    for (CryptoHelper* helper : {&cng, &cryptoApi}) {
        for (const auto& [length, expected] : examples) {
            EXPECT_EQ(helper->ComputeCmac(kMessage.data(), length, tag_), S_OK);
            EXPECT_EQ(ToHex(tag_), expected) << length;
        }
        EXPECT_EQ(helper->Release(), S_OK);
        EXPECT_EQ(helper->ComputeCmac(kMessage.data(), 16, tag_), E_FAIL);
    }
}

TEST_F(KeyExchange, AKeyWhoseNumbersDoNotHoldTogetherIsRefusedAtOnce)
{
    ByteVector modulus = ReadBytes(DataPath("certificates/rsa.modulus"));
    const ByteVector longExponent(modulus.size() + 1, 1);
    ByteVector leadingZero = modulus;
    leadingZero[0] = 0;
    const uint8_t exponent[] = {1, 0, 1};
    const struct {
        const char* name;
        const ByteVector& modulus;
        const uint8_t* exponent;
        uint32_t exponentLength;
    } cases[] = {
        {"exponent longer than the modulus", modulus, longExponent.data(), static_cast<uint32_t>(longExponent.size())},
        {"modulus with a leading zero byte", leadingZero, exponent, 3},
        {"empty exponent", modulus, exponent, 0},
        {"no exponent", modulus, nullptr, 3},
    };
    for (const auto& c : cases) {
        HRESULT result = S_OK;
        CryptoHelper helper(c.modulus.data(), static_cast<uint32_t>(c.modulus.size()), c.exponent, c.exponentLength,
                            &result, CryptoHelper::Mode::Cng);
        EXPECT_EQ(result, E_INVALIDARG) << c.name;
        EXPECT_EQ(helper.ComputeCmac(kMessage.data(), 16, tag_), E_FAIL) << c.name;
    }

    const ByteVector reversed(leadingZero.rbegin(), leadingZero.rend());
    HRESULT result = S_OK;
    const CryptoHelper cryptoApi(reversed.data(), static_cast<uint32_t>(reversed.size()), nullptr, 65537, &result,
                                 CryptoHelper::Mode::CryptoApi);
    EXPECT_EQ(result, E_INVALIDARG) << "little-endian modulus with a leading zero byte";
}

TEST_F(KnownKey, TagsAreCutToSizeAndAnyChangedByteIsRefused)
{
    AuthHelper helper;
    ASSERT_EQ(Init(helper), S_OK);

    ByteVector room(32, 0xEE);
    EXPECT_EQ(helper.Sign(kMessage.data(), 40, room.data(), 8), S_OK);
    EXPECT_EQ(ToHex(room), "dfa66747de9ae630" + std::string(48, 'e'));
    EXPECT_EQ(helper.Sign(kMessage.data(), 40, room.data(), 32), S_OK);
    EXPECT_EQ(ToHex(room), kTagOf40Bytes + std::string(32, 'e'));
    EXPECT_EQ(helper.Sign(kMessage.data(), 0, room.data(), 16), E_INVALIDARG);

    ByteVector answer = FromHex(kTagOf40Bytes + ToHex(Bytes(kMessage).first(40)));
    const auto verify = [&](uint32_t tagLength) { return helper.VerifyOmac(&answer[16], 40, &answer[0], tagLength); };
    for (uint8_t& byte : answer) {
        byte ^= 0x10;
        EXPECT_EQ(verify(16), E_FAIL) << &byte - answer.data();
        byte ^= 0x10;
    }
    EXPECT_EQ(verify(16), S_OK);
    EXPECT_EQ(verify(15), E_INVALIDARG);
    EXPECT_EQ(verify(17), E_INVALIDARG);
}

TEST_F(KnownKey, EachLastBlockGoesIntoTheRoomThatTheProviderAskedFor)
{
    AuthHelper helper;
    ASSERT_EQ(Init(helper), S_OK);
    const EncryptCalls calls;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(helper.Sign(kMessage.data(), 40, tag_.data(), 16), S_OK);
        EXPECT_EQ(ToHex(tag_), kTagOf40Bytes);
    }
    // Before the first chain: the room. Then, for each tag, the subkeys' block, the message's first two blocks, and
    // its last.
    const std::vector<std::string> expected = {"size last",    "last into 32", "block", "block",       "last into 32",
                                               "last into 32", "block",        "block", "last into 32"};
    EXPECT_EQ(calls.seen, expected);
}

TEST_F(KnownKey, AFailureInMidMessageDoesNotSpoilTheNextTag)
{
    AuthHelper helper;
    ASSERT_EQ(Init(helper), S_OK);
    for (int nth = 1; nth <= 4; ++nth) {
        const FailingCall failing(CryptEncrypt, "CryptEncrypt", nth, ERROR_BUSY);
        EXPECT_EQ(helper.Sign(kMessage.data(), 40, tag_.data(), 16), HRESULT_FROM_WIN32(ERROR_BUSY));
        EXPECT_EQ(helper.Sign(kMessage.data(), 40, tag_.data(), 16), S_OK);
        EXPECT_EQ(ToHex(tag_), kTagOf40Bytes) << nth;
    }
}

/// The records that BCryptImportKeyPair was given while it lives.
struct KeyImports {
    static inline std::vector<ByteVector> seen;
    static inline decltype(BCryptImportKeyPair)* original;

    static NTSTATUS WINAPI Call(BCRYPT_ALG_HANDLE provider, BCRYPT_KEY_HANDLE importKey, LPCWSTR type,
                                BCRYPT_KEY_HANDLE* key, PUCHAR record, ULONG size, ULONG flags)
    {
        seen.emplace_back(record, record + size);
        return original(provider, importKey, type, key, record, size, flags);
    }

    KeyImports()
    {
        seen.clear();
        original = redirection.Original<decltype(BCryptImportKeyPair)>();
    }
    Redirection redirection{nullptr, "BCryptImportKeyPair", Call};
};

TEST_F(KnownKey, TheDriverUnwrapsTheKeyThatSigns)
{
    wrapped_.assign(260, 0xEE);
    const KeyImports imports;
    ASSERT_EQ(RunChannel(), S_OK);
    // Magic, bits, exponent and modulus lengths, no primes; the numbers most significant byte first.
    const std::string header = "52534131"
                               "00080000"
                               "03000000"
                               "00010000"
                               "00000000"
                               "00000000";
    CertBuffer certificate;
    Buffer modulus, exponent;
    ASSERT_EQ(certificate.Set(blob_.data() + 45, static_cast<uint32_t>(blob_.size() - 45)), CertBuffer::kOk);
    ASSERT_EQ(certificate.GetRsaPublicKey(modulus, exponent), CertBuffer::kOk);
    const std::vector<std::string> records = {header + "010001" + ToHex(modulus.span())};
    std::vector<std::string> seen;
    for (const ByteVector& record : imports.seen)
        seen.push_back(ToHex(record));
    EXPECT_EQ(seen, records);
    EXPECT_EQ(ToHex(driver::UnwrapSessionKey(Bytes(wrapped_).first(256)).value()), ToHex(kKey));
    EXPECT_EQ(ToHex(Bytes(wrapped_).last(4)), "00000000");
    EXPECT_EQ(ToHex(tag_), kTagOf40Bytes);
}

TEST_F(KeyExchange, EachChannelHasAKeyOfItsOwn)
{
    ASSERT_EQ(RunChannel(), S_OK);
    const driver::Key first = driver::UnwrapSessionKey(wrapped_).value();
    ASSERT_EQ(RunChannel(), S_OK);
    EXPECT_NE(driver::UnwrapSessionKey(wrapped_).value(), first);
}

TEST_F(KeyExchange, ABlobWithoutAnRsaKeyLeavesTheHelperUnusable)
{
    ByteVector curve = ReadBytes(DataPath("certificates/p256.der"));
    curve.insert(curve.begin(), blob_.begin(), blob_.begin() + 45);

    // A point whose first bytes would pass for the lengths of an RSA key's two numbers.
    constexpr size_t kPointOffset = 45 + 127;
    ByteVector lookalike = curve;
    const uint8_t lengths[] = {32, 0, 0, 0, 3, 0, 0, 0};
    std::copy(std::begin(lengths), std::end(lengths), lookalike.begin() + kPointOffset);

    AuthHelper helper;
    EXPECT_EQ(helper.InitPublicKey(nullptr, 1000), E_INVALIDARG);
    EXPECT_EQ(helper.InitPublicKey(curve.data(), curve.size()), E_INVALIDARG);
    EXPECT_EQ(helper.InitPublicKey(lookalike.data(), lookalike.size()), E_INVALIDARG);
    for (uint32_t length : {0, 44, 45, 46, 300})
        EXPECT_EQ(helper.InitPublicKey(blob_.data(), length), E_INVALIDARG) << length;

    EXPECT_EQ(helper.PrepareKeyExchange(wrapped_.data(), 256), E_FAIL);
    EXPECT_EQ(helper.Sign(kMessage.data(), 16, tag_.data(), 16), E_FAIL);
    EXPECT_EQ(helper.VerifyOmac(kMessage.data(), 16, tag_.data(), 16), E_FAIL);
}

TEST_F(KeyExchange, AFailedExchangeLeavesOnlyZerosAndStaysInItsBuffer)
{
    AuthHelper helper;
    ASSERT_EQ(Init(helper), S_OK);
    const auto expectFailure = [&](uint32_t size, HRESULT expected) {
        ByteVector out(300, 0xEE), after(size, 0);
        after.resize(out.size(), 0xEE);
        EXPECT_EQ(helper.PrepareKeyExchange(out.data(), size), expected) << size;
        EXPECT_EQ(out, after) << size;
    };
    expectFailure(15, E_INVALIDARG);
    expectFailure(16, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    expectFailure(255, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    const FailingCall failing(BCryptEncrypt, "BCryptEncrypt", 2, 0);
    expectFailure(256, E_FAIL);
}

TEST_F(KeyExchange, EachFailingPlatformCallIsReportedAndReturned)
{
    {
        // A channel's life, as the platform sees it: the provider, the driver's key, the session key, its export and
        // wrapping, one tag, then the keys and providers let go in the order in which they depend on each other.
        const std::shared_ptr<void> watches[] = {
            WATCH(CryptAcquireContextA),
            WATCH(BCryptOpenAlgorithmProvider),
            WATCH(BCryptImportKeyPair),
            WATCH(CryptGenKey),
            WATCH(CryptExportKey),
            WATCH(BCryptEncrypt),
            WATCH(CryptEncrypt),
            WATCH(CryptDestroyKey),
            WATCH(BCryptDestroyKey),
            WATCH(CryptReleaseContext),
            WATCH(BCryptCloseAlgorithmProvider),
            WATCH(CryptImportKey),
        };
        PlatformCalls().clear();
        EXPECT_EQ(RunChannel(), S_OK);
        const std::vector<std::string> expected = {
            "CryptAcquireContextA",
            "BCryptOpenAlgorithmProvider",
            "BCryptImportKeyPair",
            "CryptGenKey",
            "CryptExportKey",
            "CryptExportKey",
            "BCryptEncrypt",
            "BCryptEncrypt",
            "CryptEncrypt",
            "CryptEncrypt",
            "CryptEncrypt",
            "CryptEncrypt",
            "CryptEncrypt",
            "CryptDestroyKey",
            "BCryptDestroyKey",
            "CryptReleaseContext",
            "BCryptCloseAlgorithmProvider",
        };
        EXPECT_EQ(PlatformCalls(), expected);
    }

    const struct {
        std::shared_ptr<void> (*fail)();
        HRESULT result;
        const char* line;
    } cases[] = {
        {FAILING(CryptAcquireContextA, 1, NTE_BAD_KEYSET), NTE_BAD_KEYSET,
         "CryptAcquireContext returned NTE_BAD_KEYSET (0x80090016)"},
        {FAILING(BCryptOpenAlgorithmProvider, 1, 0), E_FAIL, "BCryptOpenAlgorithmProvider returned  (0xc000000d)"},
        {FAILING(BCryptImportKeyPair, 1, 0), E_FAIL, "BCryptImportKeyPair returned  (0xc000000d)"},
        {FAILING(CryptGenKey, 1, NTE_PERM), NTE_PERM, "CryptGenKey returned unrecognized (0x80090010)"},
        {FAILING(CryptExportKey, 1, ERROR_MORE_DATA), HRESULT(0x800700EA),
         "CryptExportKey returned ERROR_MORE_DATA (0xea)"},
        {FAILING(CryptExportKey, 2, 0), HRESULT(0x80070000), "CryptExportKey returned unrecognized (0x0)"},
        {FAILING(BCryptEncrypt, 1, ERROR_BUSY), E_FAIL, "BCryptEncrypt returned ERROR_BUSY (0xaa)"},
        {FAILING(CryptEncrypt, 1, NTE_FAIL), NTE_FAIL,
         "CryptEncrypt returned NTE_FAIL (0x80090020)\n"
         "** CryptoHelper: CryptoAPI: CBCProcessData returned  (0x80090020)"},
        {FAILING(CryptDestroyKey, 1, NTE_BAD_KEY), S_OK, "CryptDestroyKey returned NTE_BAD_KEY (0x80090003)"},
        {FAILING(BCryptDestroyKey, 1, 0), S_OK, "BCryptDestroyKey returned  (0xc000000d)"},
        {FAILING(CryptReleaseContext, 1, NTE_BAD_UID), S_OK, "CrytpReleaseContext returned NTE_BAD_UID (0x80090001)"},
    };
    for (const auto& c : cases) {
        const DebugLines lines;
        const auto failing = c.fail();
        EXPECT_EQ(RunChannel(), c.result) << c.line;
        EXPECT_EQ(lines.text, "** CryptoHelper: " + std::string(c.line) + "\n");
    }

    // The names that the lines give, by code, with the unnamed neighbours of the named ones.
    const std::pair<uint32_t, const char*> windowsNames[] = {
        {0, "unrecognized"},          {2, "ERROR_FILE_NOT_FOUND"},    {3, "unrecognized"},
        {6, "ERROR_INVALID_HANDLE"},  {8, "ERROR_NOT_ENOUGH_MEMORY"}, {87, "ERROR_INVALID_PARAMETER"},
        {170, "ERROR_BUSY"},          {234, "ERROR_MORE_DATA"},       {235, "unrecognized"},
        {0x80090000, "unrecognized"}, {0x80090023, "unrecognized"},
    };
    for (const auto& [code, name] : windowsNames)
        EXPECT_STREQ(CryptoErrorName(code), name) << std::hex << code;
    const char* const cryptoNames[] = {
        "NTE_BAD_UID",
        "NTE_BAD_HASH",
        "NTE_BAD_KEY",
        "NTE_BAD_LEN",
        "NTE_BAD_DATA",
        "NTE_BAD_SIGNATURE",
        "NTE_BAD_VER",
        "NTE_BAD_ALGID",
        "NTE_BAD_FLAGS",
        "unrecognized",
        "unrecognized",
        "NTE_BAD_HASH_STATE",
        "unrecognized",
        "NTE_NO_MEMORY",
        "NTE_EXISTS",
        "unrecognized",
        "unrecognized",
        "NTE_DOUBLE_ENCRYPT",
        "unrecognized",
        "NTE_BAD_PROV_TYPE",
        "unrecognized",
        "NTE_BAD_KEYSET",
        "NTE_PROV_TYPE_NOT_DEF",
        "NTE_PROV_TYPE_ENTRY_BAD",
        "NTE_KEYSET_NOT_DEF",
        "NTE_KEYSET_ENTRY_BAD",
        "NTE_PROV_TYPE_NO_MATCH",
        "NTE_SIGNATURE_FILE_BAD",
        "NTE_PROVIDER_DLL_FAIL",
        "NTE_PROV_DLL_NOT_FOUND",
        "NTE_BAD_KEYSET_PARAM",
        "NTE_FAIL",
        "unrecognized",
        "NTE_SILENT_CONTEXT",
    };
    for (uint32_t i = 0; i < std::size(cryptoNames); ++i)
        EXPECT_STREQ(CryptoErrorName(0x80090001 + i), cryptoNames[i]) << std::hex << 0x80090001 + i;
}

/// Stands in for a default key container that is in the way, and leaves the real one alone.
struct BlockedContainer {
    static inline std::vector<DWORD> flagsSeen;
    static inline std::vector<HRESULT> answers;
    static inline decltype(CryptAcquireContextA)* original;

    static BOOL WINAPI Acquire(HCRYPTPROV* provider, LPCSTR, LPCSTR, DWORD type, DWORD flags)
    {
        const HRESULT answer = answers.at(flagsSeen.size());
        flagsSeen.push_back(flags);
        SetLastError(answer);
        if (FAILED(answer) || (flags & CRYPT_DELETEKEYSET))
            return SUCCEEDED(answer);
        return original(provider, nullptr, nullptr, type, CRYPT_VERIFYCONTEXT);
    }
};

TEST_F(KeyExchange, ABlockedKeyContainerIsDeletedAndMadeOnce)
{
    const Redirection blocked(nullptr, "CryptAcquireContextA", BlockedContainer::Acquire);
    BlockedContainer::original = blocked.Original<decltype(CryptAcquireContextA)>();
    const std::vector<DWORD> flags = {0xF0000048, 0x50, 0x48};
    const std::vector<HRESULT> stories[] = {
        {NTE_EXISTS, S_OK, S_OK}, {NTE_BAD_KEY_STATE, S_OK, NTE_EXISTS}, {NTE_EXISTS, NTE_PERM}};
    for (const std::vector<HRESULT>& answers : stories) {
        BlockedContainer::answers = answers;
        BlockedContainer::flagsSeen.clear();
        EXPECT_EQ(RunChannel(), answers.back());
        EXPECT_EQ(BlockedContainer::flagsSeen, std::vector(flags.begin(), flags.begin() + answers.size()));
    }
}

TEST_F(KnownKey, NoKeyIsFreedAndNothingLeaksWhicheverAllocationFails)
{
    // The runtime keeps what it allocates for the first exception.
    EXPECT_THROW(throw std::bad_alloc(), std::bad_alloc);

    int nth = 0;
    for (bool refused = true; refused;) {
        std::optional<HeapWatch> heap(++nth);
        const HRESULT hr = RunChannel();
        refused = heap->allocationsLeft <= 0;
        const int leaked = heap->blocks, freedKeys = heap->freedKeys;
        heap.reset();

        SCOPED_TRACE(nth);
        EXPECT_TRUE(refused ? hr == E_OUTOFMEMORY || hr == E_INVALIDARG : hr == S_OK) << std::hex << hr;
        EXPECT_EQ(leaked, 0);
        EXPECT_EQ(freedKeys, 0);
    }
    EXPECT_GT(nth, 9);
}

} // namespace
} // namespace kiv::test
