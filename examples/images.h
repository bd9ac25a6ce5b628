/* Describing images to the applet. */
#pragma once

#include <kesKiv.h>

typedef enum ImageKind { IMAGE_PIN_PAD, IMAGE_OK_BOX, IMAGE_CAPTCHA, IMAGE_BUTTON_PAD } ImageKind;

/* Asks for an image that fits the secure view. The independent-button pad takes `id` and the ten ids after it. */
KivResultType CreateImage(uint32_t session, ImageKind kind, uint32_t id);
