// Whole life cycles of the library.
#include "e2e/life_cycle.h"

#include "e2e/listener.h"

#include <algorithm>

namespace kiv::test {
namespace {

constexpr uint16_t kWidth = 40;
constexpr uint16_t kHeight = 48;
constexpr uint16_t kSide = 8;
constexpr int kLeft = (kSmallWidth - kWidth) / 2;
constexpr int kTop = (kSmallHeight - kHeight) / 2;

struct Failure {
    KivResultType status;
};

void Must(KivResultType status, KivResultType success = KIV_S_SUCCESS)
{
    if (status != success)
        throw Failure{status};
}

template <class Description>
Description Shrunk(Description image)
{
    image.ImageWidth = kWidth;
    image.ImageHeight = kHeight;
    image.ButtonWidth = image.ButtonHeight = kSide;
    return image;
}

void AnswerWithOneButton(Rig& rig, int left, int top)
{
    constexpr size_t kButton = 4;
    const sim::applet::IssuedWindow issued = rig.applet->LastWindow();
    const sim::applet::Box& face = issued.buttons.at(kButton);
    const KivImagePosition point = {uint16_t(left + face.x + 1), uint16_t(top + face.y + 1)};
    Must(rig.Click(point), KIV_E_VALID_MOUSE_INPUT);

    uint8_t answer[8] = {};
    uint32_t size = sizeof answer;
    Must(rig.kiv.KIVSubmitInputAndGetResponse(rig.session, kImageId, &size, answer));
    EXPECT_EQ(std::string(answer, answer + size), issued.digits.substr(kButton, 1));
}

void EnterPin(Rig& rig)
{
    Must(rig.Show(SmallPad()));
    EXPECT_EQ(rig.window.Capture().Crop(kLeft, kTop, kWidth, kHeight), rig.IssuedPicture());
    AnswerWithOneButton(rig, kLeft, kTop);
    Must(rig.kiv.KIVReleaseImage(rig.session, kImageId));
}

void UseTheRest(Rig& rig)
{
    const KivStdImageEx pad = SmallButtonPad();
    Must(rig.Show(pad, KIV_FLAG_INDEPENDENT_BUTTONS, kButtonPadLength));
    const Picture shown = rig.window.Capture();
    // A button that the video processor would not take is left out, with the rest of its half of the pad.
    const std::vector<std::string> failed = driver::FailedCalls();
    const bool leavesOut = std::any_of(failed.begin(), failed.end(),
                                       [](const std::string& call) { return call.find("InputView") != call.npos; });
    size_t missing = 0;
    for (size_t i = 0; i < KIV_PAD_BUTTONS; ++i) {
        const auto [x, y] = pad.ButtonPositions[i];
        const Picture face = shown.Crop(x, y, kSide, kSide);
        if (leavesOut && face != rig.IssuedPicture(i))
            ++missing;
        else
            EXPECT_EQ(face, rig.IssuedPicture(i)) << "button " << i;
    }
    EXPECT_EQ(missing > 0, leavesOut);
    AnswerWithOneButton(rig, 0, 0);

    const Picture picture = Picture::Pattern(kWidth, kHeight);
    Must(rig.ShowFrame(Frame(picture, {{0, 0, 9, 9}}), 1));
    Must(rig.kiv.KIVWindowMove(rig.session));
    EXPECT_EQ(rig.window.Capture().Crop(kLeft, kTop, kWidth, kHeight), picture);
    rig.window.Fill(0);
    Must(rig.kiv.KIVRepaintImage(rig.session, 1));
    EXPECT_EQ(rig.window.Capture().Crop(kLeft, kTop, kWidth, kHeight), picture);

    const ByteVector message = {1, 2, 3};
    ByteVector echo(message.size());
    uint32_t size = echo.size();
    Must(rig.kiv.KIVSendRecv(rig.appletId, 0, 0, message.size(), message.data(), &size, echo.data(), 1));
    EXPECT_EQ(echo, message);
}

KivResultType Run(Rig& rig, bool whole)
{
    Listener listener;
    KivResultType status = KIV_S_SUCCESS;
    rig.window.Fill(0);
    try {
        Must(rig.Init());
        Must(rig.Establish());
        if (whole) {
            // Before there is an image to ask about, so that the calls of a cycle are the same each time.
            Must(listener.Register(rig));
            Must(listener.Unregister(rig));
        }
        EnterPin(rig);
        if (whole)
            UseTheRest(rig);
        Must(rig.kiv.KIVCloseSession(rig.session));
        Must(rig.kiv.KIVDeInit(rig.appletId));
    } catch (const Failure& failure) {
        status = failure.status;
    }
    rig.Close();
    return status;
}

} // namespace

KivStdImage SmallPad(uint32_t id)
{
    return Shrunk(StandardImage(KIV_IMAGE_PINPAD, id));
}

KivStdImageEx SmallButtonPad(uint32_t id)
{
    static constexpr KivImagePosition kPositions[KIV_PAD_BUTTONS] = {{4, 64},  {16, 64}, {28, 64}, {4, 76},  {16, 76},
                                                                     {28, 76}, {4, 88},  {16, 88}, {28, 88}, {16, 100}};
    KivStdImageEx pad = Shrunk(ButtonPad(id));
    pad.ButtonPositions = kPositions;
    return pad;
}

KivResultType RunShortLifeCycle(Rig& rig)
{
    return Run(rig, false);
}

KivResultType RunWholeLifeCycle(Rig& rig)
{
    return Run(rig, true);
}

} // namespace kiv::test
