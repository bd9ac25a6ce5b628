/* Describing images to the applet. The application chooses sizes and colours; the applet chooses what lies where. */
#include "images.h"

#include "theme.h"

#include <math.h>

/* CreateImage chooses by kind between a standard image with a logo behind it and a PIN pad whose
   buttons are placed one by one. Either way a description is filled with theme sizes and colours
   on the stack and passed with its total size, and the library's status goes back to the caller
   unchanged. The logo is computed from a distance function for each pixel, so no picture has to be
   loaded. */
enum { LOGO_SIDE = 44, BUTTON_WIDTH = 88, BUTTON_HEIGHT = 64, BORDER = 1 };

/* A standard description is followed directly by its logo. */
#pragma pack(push, 1)
typedef struct ImageWithLogo {
    KivStdImage image;
    /* Rows follow each other without padding: 44 * 44 * 3 = 5808 bytes. */
    uint8_t logo[LOGO_SIDE][LOGO_SIDE][3];
} ImageWithLogo;
#pragma pack(pop)

/* How far a point of the logo lies outside a padlock, in pixels; negative inside. */
static double DistanceToPadlock(double x, double y)
{
    /* The padlock is symmetric about the middle column, so only the distance from that column
       matters. */
    const double side = fabs(x - LOGO_SIDE / 2.0);
    /* A rounded rectangle: a core 11 by 7 to each side of its centre, widened by a radius of 5. It
       reaches 16 pixels to either side and from y = 18 to y = 42. */
    const double body = hypot(fmax(side - 11, 0), fmax(fabs(y - 30) - 7, 0)) - 5;
    /* A ring of radius 9 and thickness 4 around y = 13. Below that height fmin yields 0, which
       turns the ring into two straight legs. They end at y = 22, already hidden in the body. */
    const double shackle = y > 22 ? 1 : fabs(hypot(side, fmin(y - 13, 0)) - 9) - 2;
    const double keyhole = hypot(side, fmax(fabs(y - 30) - 2.5, 0)) - 2.2;
    /* The smaller distance joins body and shackle; the larger one with the negated keyhole cuts
       the hole out. */
    return fmax(fmin(body, shackle), -keyhole);
}

static void PaintLogo(uint8_t logo[LOGO_SIDE][LOGO_SIDE][3])
{
    for (int y = 0; y < LOGO_SIDE; ++y) {
        for (int x = 0; x < LOGO_SIDE; ++x) {
            /* Sampled at the pixel's centre, which smooths the edges: a distance of -0.5 gives
               full ink, 0 gives half, 0.2 gives 0.3, and 0.5 or more gives none. */
            const double ink = fmin(fmax(0.5 - DistanceToPadlock(x + 0.5, y + 0.5), 0), 1);
            for (int channel = 0; channel < 3; ++channel) {
                const uint8_t back = (uint8_t)(THEME_BACKGROUND >> 8 * channel);
                const uint8_t front = (uint8_t)(THEME_ACCENT >> 8 * channel);
                /* The bytes are promoted to int, so the difference may be negative: from 200 to
                   100 with an ink of 0.25 gives 175. */
                logo[y][x][channel] = (uint8_t)lround(back + ink * (front - back));
            }
        }
    }
}

static KivResultType CreateStandardImage(uint32_t session, uint8_t type, uint32_t id)
{
    /* Any position keeps the image at its own size, centred; without one it would be stretched over the view. */
    const KivImagePosition position = {0, 0};
    ImageWithLogo description = {
        .image.KivImageType = type,
        .image.AppParam = id,
        .image.ImageWidth = VIEW_WIDTH,
        .image.ImageHeight = type == KIV_IMAGE_PINPAD ? VIEW_HEIGHT : 280,
        .image.FrameBorderWidth = BORDER,
        .image.ButtonWidth = BUTTON_WIDTH,
        .image.ButtonHeight = BUTTON_HEIGHT,
        .image.ButtonBorderWidth = BORDER,
        .image.KivImageColor = THEME_BACKGROUND,
        .image.FrameColor = THEME_FRAME,
        .image.FrameBorderColor = THEME_FRAME_BORDER,
        .image.ButtonColor = THEME_BUTTON,
        .image.ButtonBorderColor = THEME_BUTTON_BORDER,
        .image.FontColor = THEME_DIGIT,
        .image.LogoWidth = LOGO_SIDE,
        .image.LogoHeight = LOGO_SIDE,
    };
    PaintLogo(description.logo);
    /* The pointer is to the image alone, but the size covers the whole structure, so that the logo
       behind it is counted. */
    return KIVCreateStdImage(session, &position, &description.image, sizeof description, 0, 0);
}

static KivResultType CreateButtonPad(uint32_t session, uint32_t id)
{
    enum { LEFT = 32, TOP = 104, GAP = 16 };
    KivImagePosition positions[KIV_PAD_BUTTONS];
    for (int i = 0; i < KIV_PAD_BUTTONS; ++i) {
        /* The last button stands alone in the middle column. With ten buttons, i = 9 lands in
           column 1 of row 3, at x = 32 + 104 = 136 and y = 104 + 3 * 80 = 344. */
        const int column = i == KIV_PAD_BUTTONS - 1 ? 1 : i % 3;
        positions[i].ImagePositionX = (uint16_t)(LEFT + column * (BUTTON_WIDTH + GAP));
        positions[i].ImagePositionY = (uint16_t)(TOP + i / 3 * (BUTTON_HEIGHT + GAP));
    }

    static const char caption[] = "Enter your PIN";
    /* The length leaves out the terminating null, so it is 14. */
    const KivDataBlock strip = {sizeof caption - 1, (const uint8_t*)caption};
    const KivStdImageEx description = {
        .AppParam = id,
        .ImageWidth = VIEW_WIDTH,
        .ImageHeight = VIEW_HEIGHT,
        .KivImageColor = THEME_BACKGROUND,
        .FontColor = THEME_DIGIT,
        .FrameColor = THEME_BACKGROUND,
        .ButtonWidth = BUTTON_WIDTH,
        .ButtonHeight = BUTTON_HEIGHT,
        .ButtonColor = THEME_BUTTON,
        .ButtonBorderColor = THEME_BUTTON_BORDER,
        .ButtonBorderWidth = BORDER,
        .ButtonPositions = positions,
        .PadFrameData = &strip,
    };
    /* The size adds the positions and the strip, which the description only points to. The
       caption's own bytes are not counted. */
    return KIVCreateStdImageEx(session, KIV_IMAGE_PINPAD, KIV_FLAG_INDEPENDENT_BUTTONS, &description,
                               sizeof description + sizeof positions + sizeof strip);
}

KivResultType CreateImage(uint32_t session, ImageKind kind, uint32_t id)
{
    switch (kind) {
    case IMAGE_OK_BOX:
        return CreateStandardImage(session, KIV_IMAGE_OK_BOX, id);
    case IMAGE_CAPTCHA:
        return CreateStandardImage(session, KIV_IMAGE_CAPTCHA, id);
    case IMAGE_BUTTON_PAD:
        return CreateButtonPad(session, id);
    /* Any other value, IMAGE_PIN_PAD included, gets the standard PIN pad. */
    default:
        return CreateStandardImage(session, KIV_IMAGE_PINPAD, id);
    }
}
