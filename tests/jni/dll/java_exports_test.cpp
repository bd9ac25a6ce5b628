// The built library on the simulators, driven through its Java exports.
#include "e2e/rig.h"
#include "small_jvm.h"

// Drives the built library through its decorated Java exports, with the small JVM supplying the
// environment and the rig supplying the window, driver and applet. A test picks a jawt.dll with
// UseAwt, initialises an applet, opens a session and then calls natives on it. A native reports
// failure by raising an exception, whose status TakeRaised returns and clears. The fixture keeps
// the applet id and session that later calls need, and its TearDown checks what each test leaves
// behind.
#define NATIVE(method) KIV_NATIVE(rig.kiv.Module(), method)

namespace kiv::test {
namespace {

constexpr jint kNoPosition = -1;
constexpr jint kImage = static_cast<jint>(kImageId);
constexpr DWORD kPatienceMs = 30000;
constexpr std::nullopt_t kNothing = std::nullopt;

// Two 16-bit halves travel in one Java int, x or width in the low one: Pack(3, 2) is 0x20003. A
// low value above 0xFFFF would spill into the high half.
jint Pack(uint32_t low, uint32_t high)
{
    return static_cast<jint>(low | high << 16);
}

/// Puts one of the stand-in jawt.dll on the search path.
void UseAwt(const std::wstring& kind)
{
    // Each call replaces the folder set by the one before, so a single kind is on offer at a time.
    SetDllDirectoryW(FolderBesideProgram(L"jawt-" + kind).c_str());
}

bool AwtIsLoaded()
{
    // GetModuleHandle adds no reference, so asking does not keep the library loaded.
    return GetModuleHandleW(L"jawt.dll") != nullptr;
}

class JavaExports : public testing::Test {
protected:
    // An exception left pending on the test's thread, or a global reference without its deletion,
    // fails whichever test caused it.
    void TearDown() override
    {
        EXPECT_EQ(jvm::TakeRaised(), kNothing);
        EXPECT_EQ(jvm::g_globalRefs, 0);
    }

    // Returns the raised status, or nothing on success. Only after success is `applet` an id to
    // pass on.
    std::optional<jint> Init()
    {
        JavaObject name{.text = sim::applet::kAppletName};
        applet = NATIVE(KIVInit__ILjava_lang_String_2)(0, name.Ref<jstring>());
        return jvm::TakeRaised();
    }

    // A fatal assertion in here leaves only this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void ShowPad()
    {
        // Its entry under the plain name gives no window.
        UseAwt(L"both");
        ASSERT_EQ(Init(), kNothing);
        // The window handle can pass as the Java component because the simulated AWT hands the
        // component itself back as the window.
        session = NATIVE(KIVEstablishSession)(reinterpret_cast<jobject>(rig.window.Handle()), kWindowColor, applet);
        // The binding looks these fields up by name, so a misspelt one would read as 0 instead of
        // failing.
        JavaObject pad{.fields = {{"kivImageType", KIV_IMAGE_PINPAD},
                                  {"kivImageId", kImage},
                                  {"kivImageSize", Pack(kImageWidth, kImageHeight)},
                                  {"buttonSize", Pack(kButtonWidth, kButtonHeight)},
                                  {"buttonBorderWidth", 1},
                                  {"buttonColor", kButtonColor},
                                  {"fontColor", kFontColor}}};
        ASSERT_EQ(jvm::TakeRaised(), kNothing);
        NATIVE(KIVCreateStdImage)(session, kNoPosition, pad.Ref());
        ASSERT_EQ(jvm::TakeRaised(), kNothing);
    }

    Rig rig;
    jlong applet = 0;
    jint session = 0;
};

TEST_F(JavaExports, EnterAPin)
{
    ASSERT_NO_FATAL_FAILURE(ShowPad());
    const auto pad = rig.ReadPad();
    for (int digit : {4, 0, 9, 4}) {
        const jint point = Pack(pad[digit].ImagePositionX, pad[digit].ImagePositionY);
        EXPECT_EQ(NATIVE(KIVMouseDown)(session, kImage, point), 5);
        EXPECT_EQ(NATIVE(KIVMouseUp)(session, kImage, point), 5);
    }
    // The refused call must leave the four digits in place, since the next call, with 16 bytes of
    // room, still has to return them.
    JavaObject empty{.bytes = ByteVector()};
    NATIVE(KIVSubmitInputAndGetResponse)(session, kImage, empty.Ref<jbyteArray>());
    EXPECT_EQ(jvm::TakeRaised(), 33) << "an array with no room loses no answer";
    JavaObject answer{.bytes = ByteVector(16)};
    const jint length = NATIVE(KIVSubmitInputAndGetResponse)(session, kImage, answer.Ref<jbyteArray>());
    ASSERT_EQ(jvm::TakeRaised(), kNothing);
    // Only the first `length` bytes are the answer; the rest of the array is not part of it.
    EXPECT_EQ(std::string(answer.bytes.begin(), answer.bytes.begin() + length), "4094");
    EXPECT_EQ(rig.applet->LastPin(), "4094");

    // The id of all images names no frame, whatever the bytes.
    JavaObject frame{.bytes = ByteVector(16)};
    NATIVE(KIVSubmitFrame)(session, static_cast<jint>(KIV_ALL_IMAGES), kNoPosition, frame.Ref<jbyteArray>());
    EXPECT_EQ(jvm::TakeRaised(), 18);
    NATIVE(KIVRepaintImage)(session, kImage);
    EXPECT_EQ(jvm::TakeRaised(), kNothing) << "the pad is still there";

    NATIVE(KIVReleaseImage)(session, kImage);
    NATIVE(KIVCloseSession)(session);
    NATIVE(KIVDeInit__J)(applet);
    EXPECT_TRUE(rig.applet->OpenSessions().empty());
}

// The listener runs on the library's status thread and closes the session and the applets from
// inside the notification. The library therefore has to let that thread finish without waiting for
// itself; a deadlock shows as a timeout.
TEST_F(JavaExports, DeliverALostSessionToAListenerThatClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(ShowPad());
    UniqueHandle statusThread;
    const UniqueHandle notified(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<jlong> heard;
    JavaObject listener{.processNotification = [&](jlong appletInstanceId, jint handle, jint flags, jint status) {
        heard.insert(heard.end(), {appletInstanceId, handle, flags, status});
        NATIVE(KIVCloseSession)(handle);
        NATIVE(KIVDeInit__)();
        // Pending exceptions are kept per thread, so TearDown on the main thread would not see one
        // raised here.
        EXPECT_EQ(jvm::TakeRaised(), kNothing);
        EXPECT_EQ(jvm::g_attachedThreads, 1);
        // The handle has to be stored before the event is set, because the main thread waits on it
        // as soon as it wakes. Opened while the thread runs, it stays valid after the thread ends.
        statusThread.Reset(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
        SetEvent(notified.Get());
    }};

    // Lost beforehand, so that the status thread reports in its very first round.
    driver::LoseSession();
    NATIVE(KIVRegisterEvents)(session, 0, listener.Ref());
    ASSERT_EQ(WaitForSingleObject(notified.Get(), kPatienceMs), WAIT_OBJECT_0);
    // The notification comes while the thread is still attached. Only its end makes the count of 0
    // below certain.
    ASSERT_EQ(WaitForSingleObject(statusThread.Get(), kPatienceMs), WAIT_OBJECT_0);

    EXPECT_EQ(heard, (std::vector<jlong>{applet, session, KIV_EVENT_SESSION_LOST, 0}));
    EXPECT_EQ(jvm::g_attachedThreads, 0);
    EXPECT_TRUE(rig.applet->OpenSessions().empty());
}

TEST_F(JavaExports, FindTheAwtEntryUnderEitherNameAndFreeItsLibrary)
{
    const struct {
        const wchar_t* kind;
        std::optional<jint> raised;
    } libraries[] = {{L"absent", 19}, {L"empty", 19}, {L"plain", kNothing}, {L"decorated", kNothing}};

    for (const auto& library : libraries) {
        SCOPED_TRACE(testing::Message() << library.kind);
        UseAwt(library.kind);
        EXPECT_EQ(Init(), library.raised);
        // An empty `raised` means success, so the library must be loaded after a successful Init
        // and already freed again after a failed one.
        EXPECT_EQ(AwtIsLoaded(), !library.raised);
        if (!library.raised)
            NATIVE(KIVDeInit__J)(applet);
        EXPECT_FALSE(AwtIsLoaded());
    }
}

TEST_F(JavaExports, TakeTheAwtLibraryFromBesideTheJavaRuntime)
{
    // What the search path offers, as a library planted in the current folder would be, has no entry.
    UseAwt(L"empty");
    const std::wstring runtimeFolder = FolderBesideProgram(L"jawt-plain");
    // Kept loaded for the whole test, so that the binding can find the runtime's folder through
    // this module.
    const UniqueModule runtime(LoadLibraryW((runtimeFolder + L"\\java.dll").c_str()));
    ASSERT_TRUE(runtime);

    EXPECT_EQ(Init(), kNothing);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"jawt.dll"), loaded, MAX_PATH);
    // Both folders hold a jawt.dll, so success alone would not tell which was taken; the full path
    // does.
    EXPECT_TRUE(std::wstring_view(loaded).ends_with(L"\\jawt-plain\\jawt.dll")) << loaded;
    NATIVE(KIVDeInit__J)(applet);
    EXPECT_FALSE(AwtIsLoaded());
}

/// With the natives that the tests above call, this is every one: each call checks the stack.
TEST_F(JavaExports, TheOtherNativesReachTheLibraryAndBalanceTheStack)
{
    const uint32_t hookArguments[] = {reinterpret_cast<uint32_t>(jvm::Vm()), 0};
    // Called directly because it takes the JavaVM and a reserved word, while NATIVE would put a
    // JNIEnv and an object first. 0x10002 is JNI_VERSION_1_2.
    EXPECT_EQ(static_cast<jint>(jvm::CallExport(rig.kiv.Module(), "JNI_OnLoad", hookArguments)), 0x10002);
    EXPECT_EQ(NATIVE(KIVGetVersion)(), 2);
    NATIVE(KIVStatusToString)(4);
    EXPECT_EQ(jvm::g_newString, L"Invalid Session Handle");

    UseAwt(L"decorated");
    const jlong foreign = rig.applet->AddForeignSession();
    NATIVE(KIVInit__IJ)(0, foreign);
    JavaObject in{.bytes = {1, 2, 3}};
    JavaObject out{.bytes = ByteVector(4)};
    EXPECT_EQ(NATIVE(KIVSendRecv)(foreign, 0, 0, in.Ref<jbyteArray>(), out.Ref<jbyteArray>(), 77), 3);
    // Three bytes come back into an array of four, and the last keeps its 0.
    EXPECT_EQ(out.bytes, (ByteVector{1, 2, 3, 0}));
    EXPECT_EQ(jvm::TakeRaised(), kNothing);

    // Each entry pairs the expected status with a call that must be refused. Session 0 was never
    // opened here, and some calls pass null or claim 16 bytes of a 3-byte array.
    const std::pair<jint, std::function<void()>> refusals[] = {
        {4,
         [&] {
             NATIVE(KIVMouseUpEx)
             (0, kImage, 0);
         }},
        {4,
         [&] {
             NATIVE(KIVSubmitInput__II)
             (0, kImage);
         }},
        {4,
         [&] {
             NATIVE(KIVClearInput)
             (0, kImage);
         }},
        {4,
         [&] {
             NATIVE(KIVRepaintImage)
             (0, kImage);
         }},
        {4,
         [&] {
             NATIVE(KIVSubmitFrame)
             (0, kImage, kNoPosition, in.Ref<jbyteArray>());
         }},
        {13,
         [&] {
             NATIVE(KIVSubmitInput__IILjava_lang_String_2)
             (0, kImage, nullptr);
         }},
        {33,
         [&] {
             NATIVE(KIVSetStreamKey)
             (0, 16, in.Ref<jbyteArray>());
         }},
        {33,
         [&] {
             NATIVE(KIVGetImageElementIDs)
             (0, kImage, nullptr, 0);
         }},
        {33,
         [&] {
             NATIVE(KIVSetTestParams)
             (nullptr);
         }},
    };
    for (const auto& refusal : refusals) {
        refusal.second();
        // The pointer difference is the entry's index, which identifies the failing call.
        EXPECT_EQ(jvm::TakeRaised(), refusal.first) << "call " << &refusal - refusals;
    }

    NATIVE(KIVDeInit__)();
    jvm::CallExport(rig.kiv.Module(), "JNI_OnUnload", hookArguments);
}

} // namespace
} // namespace kiv::test
