// The applet's commands.
#include "applet.h"

#include "artwork.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace sim::applet {
namespace {

// Answers one session's messages by turning window requests into encrypted images and then judging
// the user's input. Answer sorts a message by command and sub-command. A window request is
// decoded, given its place in a pad by ContextOf and painted, and IssueImage stores the picture in
// window_ and opens transfer_ on its pixels. ServeChunk hands those pixels out in order until
// transfer_ is used up, while ReadInput compares clicks or characters with what window_ says was
// shown. Image handles, randomness and the latest window are kept in the Workbench, so they
// outlast this object's own state.
constexpr uint16_t kImageData = 200;
constexpr uint16_t kInputData = 201;
constexpr uint16_t kIndependentButtonData = 202;

// Context handles: 0 for a whole window, 1 to 10 for the buttons of a pad, and then its strip.
constexpr uint32_t kWholeWindow = 0;
constexpr uint32_t kStripContext = kButtons + 1;

constexpr size_t kShortAnswerBytes = 228;
constexpr size_t kPadAnswerBytes = 308;
// The ten keys fill bytes 218 to 227 of a button's answer, and zeros follow up to byte 308.
constexpr size_t kButtonKeysOffset = 218;
constexpr size_t kChunkBytes = 8704;
constexpr int64_t kMostPixels = 4096 * 4096;

/// Checks what a header, if there is one, says about a message that is no window request.
void RequireHeader(const Message& message, uint16_t data_type)
{
    if (!message.header)
        return;
    Require(message.header->data_type == data_type, "the data type does not go with the sub-command");
    Require(message.header->context == kWholeWindow, "only a pad's requests have a context handle");
}

void RequirePayloadLength(const Message& message, size_t length)
{
    Require(!message.header || message.header->payload_length == length, "the header's payload length is wrong");
}

/// Ten consecutive values in a random order.
template <class Sequence>
Sequence Shuffled(typename Sequence::value_type first, Random& random)
{
    // The parentheses matter: braces would make a sequence of two elements instead of ten copies
    // of `first`.
    Sequence values(kButtons, first);
    std::iota(values.begin(), values.end(), first);
    std::ranges::shuffle(values, random);
    return values;
}

// A length of 0 gives six characters and anything above 127 is cut, so 4 gives four and 200 gives
// 127.
std::string MakeCaptchaText(int length, Random& random)
{
    // No two of these look alike.
    constexpr std::string_view kAlphabet = "34679ACEFHJKLMNPRTUXY";
    constexpr int kUsualLength = 6, kLongest = 127;
    std::string text(length == 0 ? kUsualLength : std::min(length, kLongest), ' ');
    for (char& character : text)
        character = kAlphabet[random() % kAlphabet.size()];
    return text;
}

// Takes eight bytes of the answer: four 16-bit fields in the order x, y, width, height.
void AppendBox(Bytes& answer, const Box& box)
{
    for (int field : {box.x, box.y, box.width, box.height})
        AppendU16(answer, static_cast<uint16_t>(field));
}

void Log(const std::string& line)
{
    wchar_t path[MAX_PATH];
    // The result is 0 for an unset variable, and at least MAX_PATH when the value does not fit. In
    // both cases `path` holds no usable name, hence the two comparisons below.
    const DWORD length = GetEnvironmentVariableW(kLogVariable, path, MAX_PATH);
    // The file is opened and closed for each line, so a line can be read as soon as Log returns.
    // Binary mode keeps the line end a single '\n'. A file that cannot be opened is passed over
    // and does not disturb the answer.
    if (FILE* file = length > 0 && length < MAX_PATH ? _wfopen(path, L"ab") : nullptr) {
        std::fputs((line + '\n').c_str(), file);
        std::fclose(file);
    }
}

} // namespace

Bytes Applet::Answer(int32_t command, const Message& message, Workbench& bench, Arrival& arrival)
{
    if (command != kLibraryCommand) {
        RequirePayloadLength(message, message.payload.size());
        // The echo is returned whole even when it exceeds a nonzero room, since the caller then
        // goes by its size.
        return message.room == 0 ? Bytes() : Bytes(message.payload.begin(), message.payload.end());
    }
    const auto sub_command = SubCommand{Reader(message.payload).U8()};
    // Noted before the dispatch, so that a sub-command refused as unknown still shows up in the
    // arrival.
    arrival.sub_command = static_cast<uint8_t>(sub_command);
    // Window requests branch off before the common length check because an extended one must state
    // a length of 0, whatever its payload holds.
    if (sub_command == SubCommand::Window || sub_command == SubCommand::FlaggedWindow)
        return IssueWindow(message, bench, arrival);

    RequirePayloadLength(message, message.payload.size());
    switch (sub_command) {
    case SubCommand::Chunk:
        return ServeChunk(message, arrival);
    case SubCommand::Input:
    case SubCommand::OtherInput:
        return ReadInput(message, bench, arrival);
    case SubCommand::Cancel:
        return Cancel(message);
    default:
        throw Refusal{Status::NotImplemented, "the sub-command is unknown"};
    }
}

Bytes Applet::IssueWindow(const Message& message, Workbench& bench, Arrival& arrival)
{
    Description description = ReadDescription(message.payload);
    arrival.window = Arrival::Window{static_cast<uint8_t>(description.type),
                                     description.extended,
                                     description.flags,
                                     description.session_handle,
                                     description.app_param,
                                     description.width,
                                     description.height,
                                     description.x,
                                     description.y};
    RequirePayloadLength(message, description.extended ? 0 : message.payload.size());
    Require(!message.header ||
                message.header->data_type == (description.independent_buttons ? kIndependentButtonData : kImageData),
            "the data type does not go with the window's flags");
    // The context must be known before the optional blocks are read, as it decides how they are
    // read, and before the size and the painter are chosen.
    const uint32_t context = ContextOf(message, description);
    if (description.extended)
        ReadOptionalBlocks(description, context != kWholeWindow);
    // One side is widened first because the product can exceed an int: 50000 x 50000 is 2.5
    // billion. A window of 4096 x 4096 just passes.
    if (int64_t{description.width} * description.height > kMostPixels)
        throw Refusal{Status::Memory};
    const size_t size = description.HasDigits() && context != kStripContext ? kPadAnswerBytes : kShortAnswerBytes;
    // This has to stay ahead of the painting and of IssueImage, which replace the window and use
    // up a handle. The zeros returned only carry the size.
    if (size > message.room)
        return Bytes(size);

    Bytes answer = IssueImage(description,
                              context == kWholeWindow ? PaintWholeWindow(description, bench)
                                                      : PaintPadPart(description, message.payload, context, bench),
                              bench);
    if (context == kWholeWindow && description.HasDigits()) {
        // IssueImage leaves 42 bytes: two for the types, 4 for the handle, 16 each for key and IV,
        // and 4 for the length. Ten boxes of 8 bytes bring that to 122, and the resize at the end
        // pads with zeros.
        for (const Box& button : window_->buttons)
            AppendBox(answer, button);
    } else if (context != kWholeWindow && context != kStripContext) {
        // The box is relative to the button's own image, so it starts at 0, 0 and covers all of
        // it.
        AppendBox(answer, {0, 0, description.width, description.height});
        answer.resize(kButtonKeysOffset);
        answer.insert(answer.end(), window_->button_keys.begin(), window_->button_keys.end());
    }
    answer.resize(size);
    return answer;
}

/// The context handle that the request has by its contents and its place in the sequence. A header must agree.
uint32_t Applet::ContextOf(const Message& message, const Description& description) const
{
    // A whole window holds three buttons side by side, so only a button's own image can have a button's size.
    const bool is_button = description.extended && description.width == description.button_width &&
                           description.height == description.button_height;
    // pad_identity_ is filled only after BeginWindow has set window_, so a match with a filled
    // identity may read window_->images.
    const bool same_pad = description.extended && PadIdentity(message.payload) == pad_identity_;
    // The number of images already issued is the pad's progress: after three buttons it is 3, and
    // the next context is 4.
    const size_t issued = same_pad ? window_->images.size() : 0;
    const bool may_be_strip = issued == kButtons && description.height == kStripHeight;

    if (!message.header) {
        // Nobody goes on to the next button without the pixels of the last.
        if (is_button)
            return issued < kButtons && !transfer_ ? issued + 1 : 1;
        return may_be_strip ? kStripContext : kWholeWindow;
    }
    const uint32_t context = message.header->context;
    if (context == kStripContext) {
        Require(may_be_strip, "a strip is 62 pixels high and follows its pad's ten buttons");
    } else if (context != kWholeWindow) {
        Require(is_button && context <= kButtons, "a request with a context handle is not for a button");
        // Context 1 is accepted at any point and starts the pad afresh. Any other must be the next
        // in turn, so after three buttons only 1 and 4 pass.
        Require(context == 1 || context == issued + 1, "a pad's buttons are asked for out of order");
    }
    return context;
}

// Drops the transfer before the window, because the transfer's view points into pixels that the
// old window owns. The identity is cleared too, so a new pad has to set it after this call. The
// window is shared with the bench, which keeps it readable after a cancel.
void Applet::BeginWindow(const Description& description, Workbench& bench)
{
    transfer_.reset();
    pad_identity_.clear();
    bench.last_window = window_ = std::make_shared<IssuedWindow>();
    window_->session_handle = description.session_handle;
    type_ = description.type;
}

Canvas Applet::PaintWholeWindow(const Description& description, Workbench& bench)
{
    const bool is_captcha = description.type == WindowType::Captcha;
    const std::string captcha = is_captcha ? MakeCaptchaText(description.text_length, bench.random) : "";
    const std::string digits = description.HasDigits() ? Shuffled<std::string>('0', bench.random) : "";
    // Painting comes before BeginWindow because it can throw a Refusal when the layout does not
    // fit. The previous window then stays in force.
    Artwork artwork = is_captcha                ? PaintCaptcha(description, captcha, bench.random)
                      : description.HasDigits() ? PaintPinPad(description, digits)
                                                : PaintOkBox(description);
    BeginWindow(description, bench);
    window_->captcha = captcha;
    window_->digits = digits;
    window_->buttons = std::move(artwork.buttons);
    return std::move(artwork.canvas);
}

Canvas Applet::PaintPadPart(const Description& description, View payload, uint32_t context, Workbench& bench)
{
    if (context == kStripContext) {
        Require(description.first_data.has_value(), "a strip is asked for without frame data");
        // The strip completes the pad. Without an identity, a later button request counts as the
        // start of a new one.
        pad_identity_.clear();
        return PaintStrip(description);
    }
    if (context == 1) {
        BeginWindow(description, bench);
        pad_identity_ = PadIdentity(payload);
        window_->buttons = description.positions;
        window_->digits = Shuffled<std::string>('0', bench.random);
        // The library sees the keys, so they are shuffled apart from the digits.
        window_->button_keys = Shuffled<Bytes>(0, bench.random);
    }
    // Contexts count from 1 and positions from 0, so context 4 shows digits[3] in the colour of
    // position 3.
    return PaintLoneButton(description, context - 1, window_->digits[context - 1]);
}

/// Adds the image to the window and gives the answer's fields up to the rectangles.
Bytes Applet::IssueImage(const Description& description, Canvas canvas, Workbench& bench)
{
    // The driver is given one key for a whole pad.
    const Block key = window_->images.empty() ? bench.random.NextBlock() : window_->images[0].key;
    const IssuedImage& image =
        window_->images.emplace_back(IssuedImage{++bench.last_image_handle, key, bench.random.NextBlock(),
                                                 description.width, description.height, canvas.TakePixels()});
    // The view refers to the stored pixels themselves, so they must stay unchanged in window_ for
    // as long as the transfer lasts.
    const View plain(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.pixels.size() * sizeof(Color));
    transfer_.reset();
    if (!plain.empty())
        transfer_ = Transfer{KeyStream(image.key, image.iv), plain, image.handle};

    Bytes answer{static_cast<uint8_t>(description.sub_command), static_cast<uint8_t>(description.type)};
    AppendU32(answer, image.handle);
    std::ranges::copy(image.key, std::back_inserter(answer));
    std::ranges::copy(image.iv, std::back_inserter(answer));
    AppendU32(answer, plain.size());
    return answer;
}

Bytes Applet::ServeChunk(const Message& message, Arrival& arrival)
{
    Reader reader(message.payload.subspan(1));
    const uint32_t handle = arrival.image_handle = reader.U32();
    const uint32_t length = arrival.chunk_length = reader.U32();
    RequireHeader(message, kImageData);
    reader.RequireEnd();
    Require(transfer_ && transfer_->handle == handle, "a chunk is asked of an image that has none left");
    // The expected length follows from what is left. An image of 24800 bytes is fetched as 8704,
    // 8704 and 7392.
    Require(length == std::min(kChunkBytes, transfer_->rest.size()), "a chunk's length is wrong");
    Require(length == message.room, "the room for a chunk is not its length");

    // Encryption moves the stream on, so it comes after all the checks: a refused request leaves
    // the stream and the remaining pixels in step.
    Bytes chunk = transfer_->stream.Encrypt(transfer_->rest.first(length));
    transfer_->rest = transfer_->rest.subspan(length);
    if (transfer_->rest.empty())
        transfer_.reset();
    return chunk;
}

Bytes Applet::ReadInput(const Message& message, Workbench& bench, Arrival& arrival) const
{
    Reader reader(message.payload.subspan(1));
    const size_t count = arrival.count = reader.U8();
    const View input = reader.Rest();
    arrival.input.assign(input.begin(), input.end());
    RequireHeader(message, kInputData);
    // One byte for each item suits characters and button keys, four suit points. Which form the
    // window really takes is settled later.
    Require(input.size() == count || input.size() == 4 * count, "the input's length does not go with its count");
    if (!window_)
        throw Refusal{Status::InvalidInput};

    if (type_ == WindowType::Captcha) {
        // The comparison is exact, in length and in case.
        if (!std::ranges::equal(input, window_->captcha))
            throw Refusal{Status::InvalidInput};
        Log("CAPTCHA " + window_->captcha);
        return {};
    }
    // The library knows of no elements in an OK box, so a click anywhere on it confirms.
    const bool is_ok_box = type_ == WindowType::OkBox;
    if (is_ok_box && count == 0)
        throw Refusal{Status::InvalidInput};
    const std::string text = is_ok_box ? "OK" : ReadButtons(input, count);
    Bytes answer = message.room == 0 ? Bytes() : Bytes(text.begin(), text.end());
    // An answer too long for the room must leave no trace, so nothing is logged or kept. Four
    // clicks with room for 2 return four bytes and record nothing, whereas room 0 makes the answer
    // empty and the input counts.
    if (answer.size() <= message.room) {
        Log(is_ok_box ? text : "PIN " + text);
        if (!is_ok_box)
            bench.last_pin = text;
    }
    return answer;
}

/// The digits under `count` clicks: button keys for an independent-button pad, and points for any other.
std::string Applet::ReadButtons(View clicks, size_t count) const
{
    const Bytes& keys = window_->button_keys;
    // Refuses points sent to a pad with keys, and keys sent to a pad without them, before anything
    // is read.
    if (clicks.size() != count * (keys.empty() ? 4 : 1))
        throw Refusal{Status::InvalidInput};

    Reader reader(clicks);
    const auto next_position = [&]() -> size_t {
        // The index of the key is the button's position: with keys 3, 7, 0 and so on, a 7 means
        // buttons[1] and so digits[1].
        if (!keys.empty())
            return std::ranges::find(keys, reader.U8()) - keys.begin();
        const int x = reader.U16(), y = reader.U16();
        const auto holds = [&](const Box& box) {
            // Right and lower edges are exclusive, so a point between two touching faces belongs
            // to one only.
            return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        };
        return std::ranges::find_if(window_->buttons, holds) - window_->buttons.begin();
    };
    std::string digits(count, ' ');
    for (char& digit : digits) {
        const size_t position = next_position();
        // Both searches give the end index, which is 10, when nothing matches. One miss refuses
        // the whole input.
        if (position == kButtons)
            throw Refusal{Status::InvalidInput};
        digit = window_->digits[position];
    }
    return digits;
}

// Checks the message first and then resets the window, its type, the transfer and the pad identity
// together. Input or chunk requests after it are refused until a new window is issued.
Bytes Applet::Cancel(const Message& message)
{
    RequireHeader(message, kInputData);
    Reader(message.payload.subspan(1)).RequireEnd();
    // The library cancels once for each button of a pad, so there need not be anything left to cancel.
    *this = Applet();
    return {};
}

} // namespace sim::applet
