// What a window request asks for, whether it is a standard or an extended one.
#pragma once

#include "canvas.h"
#include "wire.h"

namespace sim::applet {

inline constexpr size_t kButtons = 10;
inline constexpr int kStripHeight = 62;

enum class SubCommand : uint8_t { Window = 1, Chunk = 3, Input = 4, Cancel = 5, FlaggedWindow = 6, OtherInput = 7 };
enum class WindowType : uint8_t { PinPad = 1, OkBox = 2, Captcha = 3, Custom = 4 };

/// The views point into the request.
struct Description {
    SubCommand sub_command{};
    WindowType type{};
    bool extended = false;
    uint8_t flags = 0;                ///< of an extended window, the low byte
    bool independent_buttons = false; ///< clicks will come as button keys
    uint32_t session_handle = 0;      ///< of the display session; 0 in one that spans two displays
    uint32_t app_param = 0;           ///< the application's id for the image
    int width = 0, height = 0;
    int x = 0, y = 0; ///< where an extended window goes, which is the library's matter
    int frame_border = 0;
    int button_width = 0, button_height = 0; ///< in a whole window, of the face within the border
    int button_border = 0;
    int text_length = 0;
    Color background = 0, frame = 0, frame_border_color = 0, button_border_color = 0, font = 0;
    std::array<Color, kButtons> button_colors{}; ///< by position
    int logo_width = 0, logo_height = 0;
    View logo;
    View optional_blocks;

    // Set by ReadOptionalBlocks.
    std::vector<Box> positions;
    std::optional<View> first_data; ///< the bytes of the first data block

    bool HasDigits() const { return type == WindowType::PinPad || type == WindowType::Custom; }
};

/// Reads all but the optional blocks.
Description ReadDescription(View payload);

/// Nothing in a request says which blocks it holds. The caller knows about the positions; the others are found by
/// trying which choice of them accounts for every byte.
void ReadOptionalBlocks(Description& description, bool with_positions);

/// An extended request without its image size: what all requests of one independent-button pad have in common.
Bytes PadIdentity(View payload);

} // namespace sim::applet
