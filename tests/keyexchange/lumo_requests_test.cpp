// The bytes that the protected-path device sends, as a crypto session that records them sees them.
#include "keyexchange/lumo_device.h"
#include "keyexchange/maker_ids.h"
#include "support/files.h"
#include "support/imports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace kiv::test {
namespace {

using Requests = std::vector<std::string>;

// FIPS 197, appendix C.1.
const ByteVector kFirstKey = FromHex("000102030405060708090a0b0c0d0e0f");
const ByteVector kSecondKey = FromHex("00112233445566778899aabbccddeeff");
const std::string kSecondUnderFirst = "69c4e0d8 6a7b0430 d8cdb780 70b4c55a";
const std::string kSecondInClear = "00112233 44556677 8899aabb ccddeeff";
const std::string kNoKey = "00000000 00000000 00000000 00000000";

/// Writes each request down as "function: input > output size".
class RecordingSession final : public IDirect3DCryptoSession9 {
public:
    Requests TakeRequests() { return std::exchange(requests_, {}); }

    HRESULT result = S_OK;
    std::array<uint32_t, 10> answer{};
    ULONG references = 0;

    STDMETHODIMP NegotiateKeyExchange(UINT size, void* data) override
    {
        const auto* block = static_cast<const uint32_t*>(data);
        const auto& guid = *static_cast<const GUID*>(data);
        const auto* record = reinterpret_cast<const uint32_t*>(block[5]);
        const bool proprietary = guid == GUID_VELOR_PROPRIETARY_FUNCTION;
        EXPECT_EQ(size, 24u);
        EXPECT_EQ(block[4], proprietary ? 20u : 16u);

        std::string line = proprietary                         ? std::to_string(*record++) + ":"
                           : guid == kLumoKeyExchangeGuid      ? "plain:"
                           : guid == kLumoKeyExchangeHeavyGuid ? "heavy:"
                           : guid == kLumoKeyExchangeIdGuid    ? "id:"
                                                               : "unknown:";
        for (uint32_t offset = 0; offset < record[1]; offset += 4)
            line += " " + ToHex({reinterpret_cast<const uint8_t*>(record[0] + offset), 4});
        requests_.push_back(line + " > " + std::to_string(record[3]));
        if (record[3] != 0)
            std::memcpy(reinterpret_cast<void*>(record[2]), answer.data(), record[3]);
        return result;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

private:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP GetCertificateSize(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCertificate(UINT, BYTE*) override { return E_NOTIMPL; }
    STDMETHODIMP EncryptionBlt(IDirect3DSurface9*, IDirect3DSurface9*, UINT, void*) override { return E_NOTIMPL; }
    STDMETHODIMP DecryptionBlt(IDirect3DSurface9*, IDirect3DSurface9*, UINT, D3DENCRYPTED_BLOCK_INFO*, void*,
                               void*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetSurfacePitch(IDirect3DSurface9*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP StartSessionKeyRefresh(void*, UINT) override { return E_NOTIMPL; }
    STDMETHODIMP FinishSessionKeyRefresh() override { return E_NOTIMPL; }
    STDMETHODIMP GetEncryptionBltKey(void*, UINT) override { return E_NOTIMPL; }

    Requests requests_;
};

/// The debug lines written while they are redirected here.
struct DebugLines {
    static inline Requests seen;
    static void WINAPI Write(const char* line) { seen.emplace_back(line); }
};

class SigmaDevice : public CLumoDevice {
public:
    void OpenSigmaSession(uint32_t variant)
    {
        m_bSigmaSession = true;
        m_SigmaSessionId = 0x51;
        m_SigmaStreamKey = 0x52;
        m_KeyExchangeVariant = variant;
    }

    bool Holds(const ByteVector& key) const
    {
        const auto* first = reinterpret_cast<const uint8_t*>(this);
        return std::search(first, first + sizeof(*this), key.begin(), key.end()) != first + sizeof(*this);
    }
};

class LumoRequests : public testing::Test {
protected:
    void Initialize(CLumoDevice& device)
    {
        // In this mode the Direct3D device has only to be there.
        auto* const anyDevice = reinterpret_cast<IDirect3DDevice9Ex*>(this);
        ASSERT_EQ(device.InitializeDevice(anyDevice, &session_, 1), 0u);
    }

    void CreateService(CLumoDevice& device, uint32_t sessionType = 1)
    {
        Initialize(device);
        ASSERT_EQ(device.CreateLumoService(16, sessionType, nullptr, nullptr, nullptr), 0u);
    }

    RecordingSession session_;
    SigmaDevice device_;
    uint32_t handle_ = 0;
};

TEST_F(LumoRequests, ASessionSendsModeHandleAndKeyRecords)
{
    CreateService(device_, 2);
    session_.answer[4] = 0xCAFE;
    session_.answer[7] = 0x20000;
    EXPECT_EQ(device_.ForceHeavyMode(0x30000), 0u);
    EXPECT_EQ(device_.GetLumoHandle(&handle_), 0u);
    EXPECT_EQ(handle_, 0xCAFEu);
    for (uint32_t kind : {4, 0, 1})
        EXPECT_EQ(device_.SetNewKey(kind, kSecondKey.data()), 0u);
    EXPECT_EQ(session_.TakeRequests(), (Requests{
                                           "heavy: 00000300 09000000 00000000 00000000 > 40",
                                           "524: 00000200 10000000 00000000 00000000 > 20",
                                           "523: 04000000 " + kSecondInClear + " " + kNoKey + " > 0",
                                           "523: 00000000 " + kSecondInClear + " " + kNoKey + " > 0",
                                           "523: 01000000 " + kNoKey + " " + kSecondInClear + " > 0",
                                       }));

    session_.answer[7] = 0x40000;
    EXPECT_EQ(device_.ForceHeavyMode(0x30000), 0u);
    EXPECT_EQ(device_.GetLumoHandle(&handle_), 0u);
    EXPECT_EQ(session_.TakeRequests().back(), "524: 00000300 10000000 00000000 00000000 > 20");

    // A new session starts from the full mode, and fetches its handle anew.
    session_.answer[7] = 0x20000;
    EXPECT_EQ(device_.ForceHeavyMode(0x30000), 0u);
    device_.UninitializeDevice();
    CreateService(device_);
    EXPECT_EQ(device_.SetNewKey(4, kSecondKey.data()), 0x6002u);
    EXPECT_EQ(device_.GetLumoHandle(&handle_), 0u);
    EXPECT_EQ(session_.TakeRequests().back(), "524: 00000300 10000000 00000000 00000000 > 20");
}

TEST_F(LumoRequests, CallsOutOfOrderAreRefusedWithoutARequest)
{
    const uint8_t* const key = kFirstKey.data();
    EXPECT_EQ(device_.CreateLumoService(16, 1, nullptr, nullptr, nullptr), 0x6000u);
    EXPECT_EQ(device_.ForceHeavyMode(0x30000), 0x701Cu);
    EXPECT_EQ(SigmaDevice().GetLumoHandle(&handle_), 0x701Eu);
    EXPECT_EQ(device_.InitializeDevice(nullptr, &session_, 1), 0x5000u);

    Initialize(device_);
    EXPECT_EQ(device_.SetNewKey(4, key), 0x6001u);
    EXPECT_EQ(device_.CreateLumoService(2, 1, key, key, nullptr), 0x5000u);
    EXPECT_EQ(device_.CreateLumoService(16, 1, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(device_.CreateLumoService(16, 1, nullptr, nullptr, nullptr), 0x6000u);
    EXPECT_EQ(device_.SetNewKey(4, key), 0x6002u);
    EXPECT_EQ(device_.InvalidateStreamKey(0), E_UNEXPECTED);

    EXPECT_EQ(device_.GetLumoHandle(nullptr), 0x5000u);
    EXPECT_EQ(device_.SetNewKey(4, nullptr), 0x5000u);
    EXPECT_EQ(device_.SetNewKey(1, key), 0x701Du);
    EXPECT_EQ(device_.SetNewKey(2, key), 0x1005u);

    device_.UninitializeDevice();
    EXPECT_EQ(device_.ForceHeavyMode(0x30000), 0x6001u);
    EXPECT_EQ(device_.ExecuteFunction(512, nullptr, 0, nullptr, 0), E_FAIL);
    EXPECT_EQ(session_.TakeRequests(), Requests{});
}

TEST_F(LumoRequests, BeforeTheHandleAKeyTravelsUnderTheLastOneThatTheDriverTook)
{
    const ByteVector fixedKey(16, 0xF1), refusedKey(16, 0xBA);
    Initialize(device_);
    ASSERT_EQ(device_.CreateLumoService(2, 1, fixedKey.data(), fixedKey.data(), kFirstKey.data()), 0u);
    device_.OpenSigmaSession(0);

    session_.result = E_FAIL;
    EXPECT_EQ(device_.SetNewKey(4, refusedKey.data()), 0x7013u);
    session_.result = S_OK;
    EXPECT_EQ(device_.SetNewKey(4, kSecondKey.data()), 0u);
    EXPECT_EQ(session_.TakeRequests().back(), "523: 04000000 " + kSecondUnderFirst + " " + kNoKey + " > 0");

    EXPECT_TRUE(device_.Holds(fixedKey) && device_.Holds(kSecondKey));
    EXPECT_FALSE(device_.Holds(kFirstKey) || device_.Holds(refusedKey));
    device_.UninitializeDevice();
    EXPECT_FALSE(device_.Holds(fixedKey) || device_.Holds(kSecondKey));
}

TEST_F(LumoRequests, ASigmaSessionIsEndedOnceByUninitializingOrByDestruction)
{
    const std::pair<uint32_t, std::string> variants[] = {{0, "plain"}, {1, "heavy"}, {2, "id"}, {3, "plain"}};
    const std::map<std::string, std::string> functionNames = {
        {"plain", "LUMO_KEY_EXCHANGE"}, {"heavy", "LUMO_KEY_EXCHANGE_HEAVY"}, {"id", "LUMO_KEY_EXCHANGE_ID"}};
    const Redirection debugger(nullptr, "OutputDebugStringA", DebugLines::Write);
    for (const auto& [variant, function] : variants) {
        DebugLines::seen.clear();
        {
            SigmaDevice device;
            CreateService(device);
            device.OpenSigmaSession(variant);
            if (variant % 2 == 0)
                device.UninitializeDevice();
        }
        EXPECT_EQ(session_.TakeRequests(),
                  (Requests{function + ": 00000300 07000000 00000000 0c000000 51000000 00000000 00000000 > 20",
                            function + ": 00000300 07000000 00000000 0c000000 51000000 52000000 01000000 > 20",
                            function + ": 00000300 05000000 00000000 04000000 51000000 > 20"}));
        EXPECT_EQ(session_.references, 0u);

        const auto line = [](const std::string& message) {
            return "** EPID: " + message + "\n returned  (0x80004005)";
        };
        const std::string request = line("KeyExchange Function ID: " + functionNames.at(function));
        const std::string through = line("m_pDX9CryptoSession entered");
        EXPECT_EQ(DebugLines::seen,
                  (Requests{line(variant % 2 == 0 ? "CleanupEPID Called from CLumoDevice Uninitialize Device"
                                                  : "CleanupEPID Called from CLumoDevice Destructor"),
                            line("CleanUp EPID called!"), request, through, request, through, request, through}));
    }
}

TEST_F(LumoRequests, AStatusWordInAnAnswerIsAFailure)
{
    CreateService(device_);
    session_.answer.fill(7);
    EXPECT_EQ(device_.ForceHeavyMode(0x30000), 0x7010u);
    EXPECT_EQ(device_.GetLumoHandle(&handle_), 0x701Eu);
    EXPECT_EQ(handle_, 0u);
    EXPECT_EQ(session_.TakeRequests().back(), "524: 00000300 10000000 00000000 00000000 > 20");
    // The handle counts as fetched all the same, so keys go in the clear.
    EXPECT_EQ(device_.SetNewKey(4, kSecondKey.data()), 0u);
    EXPECT_EQ(session_.TakeRequests(), Requests{"523: 04000000 " + kSecondInClear + " " + kNoKey + " > 0"});

    device_.OpenSigmaSession(0);
    EXPECT_EQ(device_.InvalidateStreamKey(0), E_FAIL);
    EXPECT_EQ(device_.CleanupEPID(), E_FAIL);

    // Each request through the session is told to the debugger, and so is a failed call.
    const Redirection debugger(nullptr, "OutputDebugStringA", DebugLines::Write);
    DebugLines::seen.clear();
    session_.result = E_ABORT;
    EXPECT_EQ(device_.GetLumoHandle(&handle_), 0x701Eu);
    EXPECT_EQ(DebugLines::seen,
              (Requests{
                  "** EPID: KeyExchange Function ID: GUID_VELOR_PROPRIETARY_FUNCTION\n returned  (0x80004005)",
                  "** EPID: m_pDX9CryptoSession entered\n returned  (0x80004005)",
                  "** EPID: LUMO Logging: Negotiate key exchange failed\n returned  (0x80004005)",
              }));
}

} // namespace
} // namespace kiv::test
