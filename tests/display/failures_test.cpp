// Every call that a whole session makes to the driver, failed in turn.
#include "fixture.h"

#include <algorithm>
#include <set>

namespace kiv::test {
namespace {

/// No step makes this up, so a step that returns it has passed the driver's own result on.
constexpr HRESULT kInjected = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x7E57);

// Matches parts of names, so "Create" covers each call with that word in it.
bool IsAnyOf(const std::string& call, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return call.find(name) != call.npos; });
}

struct Step {
    // Not only for messages: CheckResult treats the step called "pad" differently.
    const char* name;
    std::function<HRESULT()> run;
    /// What the window shows after a success, where that is known.
    std::optional<Picture> picture = std::nullopt;
    /// The step tells only whether it failed.
    bool bare = false;
};

// Runs a session as a table of steps against a driver that can be told to fail a chosen call. Run
// links each step's result to the calls that failed during it, and CheckResult decides what that
// result may be.
class Failures : public DisplayTest {
protected:
    std::vector<Step> WholeSession()
    {
        // The click effects return true for a failure; this turns their answer into an HRESULT
        // like those of the other steps.
        const auto bare = [](bool failed) { return failed ? E_FAIL : S_OK; };
        const auto press = [=, this] { return bare(display->DrawClickEffect(window.Handle(), &button_, 0, 0, 1, 1)); };
        // `object_` is filled by the "image" step, so this one may only run after it.
        const auto lift = [=, this] { return bare(display->EraseClickEffect(&*object_)); };
        return {
            {"establish", [this] { return EstablishWithStatus(); }, Backdrop()},
            {"key", [this] { return display->SetNewKey(kKey); }},
            {"image", [this] { return ShowAndKeep(); }, Centred(plain_)},
            {"status", [this] { return Poll(); }},
            {"press", press, std::nullopt, true},
            {"lift", lift, Centred(plain_), true},
            {"release", [this] { return display->RefreshBackground(nullptr, kBackground, false, 2); }, Backdrop()},
            {"pad", [this] { return ShowPad(); }, PictureOf({})},
            {"press on the pad", press, std::nullopt, true},
            {"lift on the pad", lift, PictureOf({}), true},
        };
    }

    /// Runs the steps up to the first that fails, checks each against what the driver was made to fail, and closes.
    /// Gives the number of steps that succeeded.
    size_t Run(std::span<const Step> steps)
    {
        size_t done = 0;
        // A pad that had to leave buttons out is shown without them from then on.
        bool whole = true;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // The list of failed calls grows over the run. Comparing its length before and after
            // tells whether this step was the one that met the failure.
            const size_t failedBefore = driver::FailedCalls().size();
            const HRESULT hr = step.run();
            const std::vector<std::string> failed = driver::FailedCalls();
            if (failed.size() == failedBefore)
                EXPECT_EQ(hr, S_OK);
            else
                CheckResult(step, failed.back(), hr);
            // A pad shown successfully although an input view failed lacks a button, so from here
            // on its picture is no longer compared.
            whole = whole && !(hr == S_OK && failed.size() != failedBefore && IsAnyOf(failed.back(), {"InputView"}));

            // Leaving before the count goes up keeps the failed step out of the result, and Close
            // still runs after the loop.
            if (FAILED(hr))
                break;
            ++done;
            if (step.picture && whole) {
                EXPECT_EQ(window.Capture(), *step.picture);
            }
        }
        Close();
        return done;
    }

    void Close()
    {
        // The image object and the target are let go before the session that they were made in is
        // closed. Closing must succeed wherever the steps stopped.
        object_.reset();
        target.reset();
        EXPECT_EQ(display->CloseSession(true), S_OK);
    }

private:
    void CheckResult(const Step& step, const std::string& call, HRESULT hr)
    {
        // The order of the branches matters: calls with a rule of their own come first, then
        // successes despite a failed call, and only then the code a real failure must carry.
        if (IsAnyOf(call, {"GetDataForNewHardwareKey"})) {
            EXPECT_EQ(hr, S_OK) << "the session can do without";
        } else if (IsAnyOf(call, {"RateConversionCaps"})) {
            // Without the description of the one conversion that takes single pictures, the first one is tried.
            EXPECT_TRUE(hr == S_OK || hr == E_INVALIDARG) << hr;
        } else if (hr == S_OK) {
            EXPECT_TRUE(IsAnyOf(call, {"CreateTexture2D"}) ||
                        (std::string(step.name) == "pad" && IsAnyOf(call, {"InputView"})))
                << "only a texture is made again, or a button is left out of the pad";
        } else if (step.bare ||
                   IsAnyOf(call, {"HeavyMode", "GetHandle", "SetStreamKey", "EnumAdapters", "EnumOutputs"})) {
            // These cases have no driver result to pass on: the step says only yes or no, or the
            // call's own result does not reach the caller.
            EXPECT_EQ(hr, E_FAIL);
        } else {
            EXPECT_EQ(hr, kInjected);
        }
    }

    HRESULT EstablishWithStatus()
    {
        // Turns the status into an HRESULT that CheckResult can compare with the injected one. An
        // unreadable list leaves no last error, so it is reported as E_FAIL.
        const KivResultType status = Establish();
        if (status == KIV_S_SUCCESS)
            return S_OK;
        // A list that cannot be read is an empty one.
        if (display->GetLastHResult() == S_OK) {
            EXPECT_EQ(status, KIV_E_UNAVAILABLE);
            return E_FAIL;
        }
        EXPECT_EQ(status, KIV_E_INTERNAL_SERVICE_ERROR);
        return display->GetLastHResult();
    }

    HRESULT ShowAndKeep()
    {
        const HRESULT hr = Show(image_.request);
        if (FAILED(hr)) {
            EXPECT_EQ(window.Capture(), Backdrop());
        }
        // Done after a failure too: the object takes over the target, and Close releases it.
        object_.emplace(KivImageObject::Description{.destination = image_.rect}, std::move(target));
        return hr;
    }

    HRESULT Poll()
    {
        bool alive = false;
        const HRESULT hr = display->GetLumoSessionStatus(&alive);
        // The session may count as alive only when the query itself succeeded.
        EXPECT_EQ(alive, hr == S_OK);
        return hr;
    }

    // Declared before `image_`, which is built from it.
    const Picture plain_ = Picture::Pattern(20, 10);
    const EncryptedPicture image_{plain_};
    const Rect button_ = Pad::RectOf(7);
    std::optional<KivImageObject> object_;
};
INSTANTIATE_TEST_SUITE_P(Direct3D, Failures, testing::Values(11U, 9U), testing::PrintToStringParamName());

TEST_P(Failures, OfAnyDriverCallAreReportedLeakNothingAndSpareTheNextSession)
{
    ASSERT_EQ(Load(), KIV_S_SUCCESS);
    // Taken after loading and before any session, so each closed session must bring the driver
    // back to exactly this list.
    const std::vector<std::string> loaded = driver::LiveObjects();
    const std::vector<Step> steps = WholeSession();
    // Establishing, the key and the image; this relies on the order in WholeSession.
    const auto untilTheImage = std::span(steps).first(3);
    driver::ClearCalls();
    // A run without failures records the calls that are then failed one at a time.
    Run(steps);
    const std::vector<std::string> calls = driver::FailableCalls();
    ASSERT_GT(calls.size(), 100U);

    // The driver counts from 1, the list from 0. The loop ends at the first round that goes wrong,
    // as later rounds share the same display.
    for (unsigned nth = 1; nth <= calls.size() && !HasFailure(); ++nth) {
        SCOPED_TRACE(std::to_string(nth) + ": " + calls[nth - 1]);
        driver::Reset();
        driver::FailNthCall(nth, kInjected);
        const size_t done = Run(steps);
        // Exactly the recorded call has failed, which also shows that the session makes its calls
        // in the same order each time.
        EXPECT_EQ(driver::FailedCalls(), std::vector{calls[nth - 1]});
        EXPECT_EQ(driver::LiveObjects(), loaded);

        // After a later failure, the next round is itself a session that has to show the image.
        if (done < untilTheImage.size())
            Run(untilTheImage);
        EXPECT_EQ(driver::Violations(), std::vector<std::string>{});
    }
    // The last round has no successor to show that the display still works, so a complete session
    // follows it.
    Run(steps);
}

TEST_P(Failures, AreSeenInCallsThatClaimSuccessAndDeliverNoObject)
{
    // Unlike Run, this loads the display anew, so the calls made while loading are covered too. It
    // stops at the first thing that does not succeed, and closes in either case.
    const auto loadAndRun = [this, steps = WholeSession()] {
        Unload();
        display = KivLumo::GetKivLumo(On11() ? 0 : KIV_INIT_DIRECT3D9, false, false, true);
        const bool shown = display->GetDXVersion() == GetParam() && display->InitGfx(&caps, 0, true) == KIV_S_SUCCESS &&
                           caps.Has(KivCaps::MonitorConnected) &&
                           std::all_of(steps.begin(), steps.end(), [](const Step& step) { return step.run() == S_OK; });
        Close();
        return shown;
    };
    ASSERT_TRUE(loadAndRun());
    const std::vector<std::string> calls = driver::FailableCalls();

    // The same call between the same neighbours comes from the same place in the code.
    std::set<std::string> tried;
    // The last call is left out because the key below needs a neighbour after it.
    for (unsigned nth = 1; nth < calls.size(); ++nth) {
        const std::string& call = calls[nth - 1];
        // Only calls that hand out something are of interest. The key joins the call with the ones
        // before and after it, and a failed insertion means that this place was tried already.
        if (!IsAnyOf(call, {"Create", "QueryInterface", "::Enum", "Buffer"}) ||
            !tried.insert((nth > 1 ? calls[nth - 2] : "") + call + calls[nth]).second)
            continue;
        SCOPED_TRACE(std::to_string(nth) + ": " + call);
        driver::Reset();
        // With S_OK as the injected result the call claims success while giving nothing, so only a
        // look at the returned pointer can reveal it.
        driver::FailNthCall(nth, S_OK);
        if (loadAndRun()) {
            EXPECT_TRUE(IsAnyOf(call, {"CreateTexture2D", "CreateVideoProcessorInputView"}))
                << "only a texture is made again, or a button is left out of the pad";
        }
        EXPECT_EQ(driver::FailedCalls(), std::vector{call});
        EXPECT_EQ(driver::Violations(), std::vector<std::string>{});
    }
    EXPECT_GT(tried.size(), 10U) << "the session makes, queries and enumerates objects";
}

TEST_P(Failures, OfAnyDriverCallWhileLoadingFindNoAdapterOrAreReported)
{
    Load();
    // Loading once and undoing it means that the list recorded next holds the calls of InitGfx
    // alone.
    display->DeinitGfx();
    driver::ClearCalls();
    display->InitGfx(&caps, 0, true);
    const std::vector<std::string> calls = driver::FailableCalls();
    ASSERT_FALSE(calls.empty());

    for (unsigned nth = 1; nth <= calls.size(); ++nth) {
        SCOPED_TRACE(calls[nth - 1]);
        // This has to come before the failure is set up, so that the count covers InitGfx only and
        // matches the recorded list.
        display->DeinitGfx();
        driver::FailNthCall(nth);
        const KivResultType status = display->InitGfx(&caps, 0, true);
        // A failed enumeration is read as the end of the list: no adapter is found and no
        // capability is set, so the flags are checked and not the status.
        if (IsAnyOf(calls[nth - 1], {"EnumAdapters", "EnumOutputs"}))
            EXPECT_EQ(caps.flags, 0U);
        else
            EXPECT_EQ(status, KIV_E_WINAPI_FAILURE);
    }
}

} // namespace
} // namespace kiv::test
