/* kesKiv: secure display for 32-bit Windows. This header is all that an application needs, in C or C++.
 *
 * A firmware applet renders and encrypts a PIN pad, an OK box or a CAPTCHA, and only the graphics hardware
 * decrypts it. The application owns the window and forwards its messages; it never learns which button lies where.
 *
 *     KIVInit -> KIVEstablishSession -> KIVCreateStdImage -> KIVRepaintImage, KIVMouseDown, KIVMouseUp ...
 *             -> KIVSubmitInput -> KIVReleaseImage -> KIVCloseSession -> KIVDeInit
 *
 * Any thread may call any function: one lock serialises the calls. No function keeps a pointer that it is given,
 * other than the callback and context of KIVRegisterEvents. Beyond the statuses that each comment names, a
 * function may answer KIV_E_MEMORY; one that takes a session handle answers KIV_E_INVALID_SESSION_HANDLE for a
 * handle that it does not know, or that was closed; and a null pointer gives KIV_E_INVALID_PARAMS unless the
 * comment says otherwise.
 *
 * A pointer must cover as many bytes as the call says it reads or writes. The library does not probe it: past a
 * pointer that falls short it reads or writes whatever lies there, or faults. A call that is left by longjmp (from a
 * window procedure that it has sent a message) or by unwinding a fault past the library keeps the library's lock,
 * so that every call of another thread then waits for ever.
 *
 * Calls do not nest. Direct3D may send the window a message in the middle of one; a call that the window procedure
 * makes then does nothing and fails (KIV_E_FAILURE; KIVGetCapabilities answers KIV_E_UNAVAILABLE), unless it is one
 * that works at any time.
 */
#ifndef KESKIV_H
#define KESKIV_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define KIVCALL __cdecl
#else
#define KIVCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Statuses ----
 *
 * Four KIV_E_ codes are successes with a detail: KIV_E_VALID_MOUSE_INPUT, KIV_E_VALID_UNIQUE_MOUSE_INPUT,
 * KIV_E_CREATED_NON_SHARED_SESSION and KIV_E_IMAGE_SPANNING_DISPLAYS. KIVStatusToString has a text for each code.
 * No function answers KIV_E_INIT_FAILED, KIV_E_ALREADY_INITIALIZED, KIV_E_API_UNSUPPORTED, KIV_E_INVALID_SESSION or
 * KIV_E_WINDOW_HANDLE_OWNER; KIV_E_SESSION_STATUS_QUERY_FAILED comes only in an event record.
 *
 * "The statuses of an exchange": a function that sends the applet a message fails with the status of the host
 * interface's answer (KIV_E_APP_SESSION_ABORTED when the applet has gone, KIV_E_APP_SESSION_NOT_ALIVE,
 * KIV_E_INSUFFICIENT_BUFFER_SIZE when it found no room or the applet answered nothing, and others), or with the
 * applet's refusal (KIV_E_INVALID_APP_INPUT, KIV_E_APP_API_NOT_IMPLEMENTED, KIV_E_MEMORY). KIV_E_INTERNAL_SERVICE_ERROR
 * stands for every answer that has no status of its own, for an answer longer than the room that was offered, and
 * for a reply whose framing is wrong. A message longer than its 16-bit lengths can carry gives KIV_E_INVALID_PARAMS,
 * and is not sent.
 */
typedef uint32_t KivResultType;

#define KIV_S_SUCCESS 0u
#define KIV_E_FAILURE 1u
#define KIV_E_INVALID_MSGUNIT_HEADER 2u
#define KIV_E_EXPECTED_TLVS 3u
#define KIV_E_INVALID_SESSION_HANDLE 4u
#define KIV_E_VALID_MOUSE_INPUT 5u
#define KIV_E_INVALID_MOUSE_INPUT 6u
#define KIV_E_APP_API_NOT_IMPLEMENTED 7u
#define KIV_E_MAX_APP_SESSIONS_REACHED 8u
#define KIV_E_INVALID_KIVSTDIMAGE_TYPE 9u
#define KIV_E_INVALID_APP_NAME 10u
#define KIV_E_INTERNAL_SERVICE_ERROR 11u
#define KIV_E_MEMORY 12u
#define KIV_E_INVALID_INPUT 13u
#define KIV_E_INSUFFICIENT_BUFFER_SIZE 14u
#define KIV_E_INVALID_TLV_TYPE 15u
#define KIV_E_IMAGE_ID_IN_USE 16u
#define KIV_E_CANNOT_DISPLAY_IMAGE 17u
#define KIV_E_INVALID_IMAGE_ID 18u
#define KIV_E_INIT_FAILED 19u
#define KIV_E_ALREADY_INITIALIZED 20u
#define KIV_E_UNREGISTER_CALLBACK_FIRST 21u
#define KIV_E_INVALID_IMAGE 22u
#define KIV_E_INVALID_APP_INSTANCE_ID 23u
#define KIV_E_APP_SESSION_ABORTED 24u
#define KIV_E_CREATED_NON_SHARED_SESSION 25u
#define KIV_E_SHARED_SESSION_NOT_SUPPORTED 26u
#define KIV_E_LOGO_IMAGE_SIZE_MAX 27u
#define KIV_E_CAPTCHA_INPUT_LENGTH_MAX 28u
#define KIV_E_IMAGE_WINDOW_BOUNDS 29u
#define KIV_E_REGISTER_EVENT_FAIL 30u
#define KIV_E_VALID_UNIQUE_MOUSE_INPUT 31u
#define KIV_E_APP_SESSION_NOT_ALIVE 32u
#define KIV_E_INVALID_PARAMS 33u
#define KIV_E_API_UNSUPPORTED 34u
#define KIV_E_UNAVAILABLE 35u
#define KIV_E_SESSION_STATUS_QUERY_FAILED 36u
#define KIV_E_NO_EVENTS_REGISTERED 37u
#define KIV_E_INVALID_APP_INPUT 38u
#define KIV_E_CLICK_INPUT_COUNT_MAX 39u
#define KIV_E_INVALID_SESSION 40u
#define KIV_E_MAX_KIV_SESSIONS_REACHED 41u
#define KIV_E_IMAGE_SPANNING_DISPLAYS 42u
#define KIV_E_INVALID_WINDOW_HANDLE 43u
#define KIV_E_NO_DISPLAY_CONNECTED_TO_VGPU 44u
#define KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY 45u
#define KIV_E_WINDOW_HANDLE_OWNER 46u
#define KIV_E_INVALID_TLV_LENGTH 47u
#define KIV_E_FRAME_TLV_NOT_FOUND 48u
#define KIV_E_WINAPI_FAILURE 49u
#define KIV_E_REGISTRY_READ_ERROR 50u
#define KIV_E_INTERNAL_SVC_API_UNAVAILABLE 51u
#define KIV_E_ALREADY_DEINITIALIZED 52u
#define KIV_E_ELEMENT_IDS_MISMATCH 53u
#define KIV_E_INVALID_STATUS 54u

/* ---- Constants ---- */

/* CommsMode: the bits of `commsConfig`. */
#define KIV_COMMSMODE_DIRECT 0x1u             /* messages travel without header and trailer */
#define KIV_COMMSSESSION_NON_SHARED 0x4u      /* other processes cannot attach to the applet session */
#define KIV_COMMSSESSION_SHARED_FAIL_FIX 0x8u /* fall back to that when a shared session is refused */

/* The `flags` of KIVInitEx. */
#define KIV_INIT_DIRECT3D9 0x1u

/* Image types. */
#define KIV_IMAGE_PINPAD 1u
#define KIV_IMAGE_OK_BOX 2u
#define KIV_IMAGE_CAPTCHA 3u
#define KIV_IMAGE_CUSTOM 4u

/* The ids that an application may choose for the applet's images, and the one that means every image. */
#define KIV_FIRST_IMAGE_ID 0x80000001u
#define KIV_LAST_IMAGE_ID 0xFFFFFFFEu
#define KIV_ALL_IMAGES 0xFFFFFFFFu

/* The `flags` of KIVCreateStdImageEx that the library acts on. The applet receives the low eight bits. */
#define KIV_FLAG_INDEPENDENT_BUTTONS 0x4u /* with ButtonPositions: clicks are recorded as button keys */
#define KIV_FLAG_ALTERNATIVE_SUBMIT 0x8u  /* KIVSubmitInput uses the applet's alternative sub-command */

#define KIV_PAD_BUTTONS 10

/* The `refreshBkType` of KIVReleaseImageEx. Any other value leaves the window as it is. */
#define KIV_REFRESH_DIRECT3D 2u
#define KIV_REFRESH_GDI 3u

/* The `opFlags` of KIVGetImageElementIDs. */
#define KIV_ELEMENT_IDS_ERASE 0x1u
#define KIV_ELEMENT_IDS_COPY 0x2u
#define KIV_ELEMENT_IDS_COMPARE_HALVES 0x4u

/* The EventFlags of a KivEventRecord. */
#define KIV_EVENT_QUERY_FAILED 0x1u
#define KIV_EVENT_SESSION_LOST 0x2u

/* ---- Records ----
 *
 * All are packed. Colours are COLORREF values, 0x00BBGGRR; sizes and positions are in pixels.
 */
#pragma pack(push, 1)

typedef struct KivVersion {
    uint8_t Major;
    uint8_t Minor;
    uint8_t Build;
    uint8_t Subminor;
} KivVersion;

typedef struct KivProps {
    void* WindowHandle; /* the HWND that shows the images */
    uint32_t WindowBackgroundColor;
    uint32_t AppletInstanceId; /* from KIVInit */
} KivProps;

/* A point of the window's client area: an image's corner, a button's corner or the pointer. */
typedef struct KivImagePosition {
    uint16_t ImagePositionX;
    uint16_t ImagePositionY;
} KivImagePosition;

/* A standard image. The logo's pixels follow the record directly, three bytes each. */
typedef struct KivStdImage {
    uint8_t Reserved0;
    uint8_t KivImageType; /* KIV_IMAGE_PINPAD, KIV_IMAGE_OK_BOX or KIV_IMAGE_CAPTCHA */
    uint32_t Reserved1;   /* the library writes the session handle here */
    uint32_t AppParam;    /* the image's id */
    uint16_t ImageWidth;
    uint16_t ImageHeight;
    uint8_t FrameBorderWidth;
    uint16_t ButtonWidth;
    uint16_t ButtonHeight;
    uint8_t ButtonBorderWidth;
    uint8_t FontType;   /* for the applet */
    uint8_t TextLength; /* for the applet */
    uint32_t KivImageColor;
    uint32_t FrameColor;
    uint32_t FrameBorderColor;
    uint32_t ButtonColor;
    uint32_t ButtonBorderColor; /* also the colour of the click effect */
    uint32_t FontColor;
    uint16_t LogoWidth;
    uint16_t LogoHeight;
} KivStdImage;

/* Bytes that the library carries to the applet. Data may be null when Length is 0. */
typedef struct KivDataBlock {
    uint32_t Length;
    const uint8_t* Data;
} KivDataBlock;

/* An extended image. Each of the five blocks at its end may be null. */
typedef struct KivStdImageEx {
    uint32_t AppParam; /* the image's id; the buttons of a pad take this and the next nine, its frame one more */
    uint16_t ImageWidth;
    uint16_t ImageHeight;
    uint16_t ImagePositionX; /* for the applet; when either is not 0 the image is scaled to the client area */
    uint16_t ImagePositionY;
    uint32_t KivImageColor;
    uint32_t FontColor;
    uint32_t FrameColor;
    uint32_t FrameBorderColor;
    uint32_t FrameBorderWidth;
    uint16_t ButtonWidth; /* a multiple of 4 when there are ButtonPositions */
    uint16_t ButtonHeight;
    uint32_t ButtonColor;
    uint32_t ButtonBorderColor;
    uint32_t ButtonBorderWidth;
    const uint32_t* DistinctButtonColors;    /* ten colours */
    const KivImagePosition* ButtonPositions; /* ten top-left corners: asks for the independent-button pad */
    const KivDataBlock* PadFrameData;        /* one block: that pad gets a frame strip, 62 pixels high */
    const KivDataBlock* AuxDataPair;         /* two blocks */
    const KivDataBlock* AuxData;             /* one block */
} KivStdImageEx;

typedef struct KivEventRecord {
    uint32_t EventFlags; /* KIV_EVENT_QUERY_FAILED or KIV_EVENT_SESSION_LOST */
    uint32_t AppletInstanceId;
    uint32_t SessionHandle;
    KivResultType Status; /* KIV_E_SESSION_STATUS_QUERY_FAILED with a failed query, else 0 */
    void* Context;
} KivEventRecord;

#pragma pack(pop)

typedef uint32_t KivEvents;

/* The record is valid during the call only. The result is ignored. */
typedef uint32_t(KIVCALL* KivEventCallback)(KivEventRecord* record);

/* ---- The library and its applet sessions ---- */

/* Works at any time. */
KivResultType KIVCALL KIVGetVersion(KivVersion* version);

/* Copies the English text of `status`, cut to `dstChars` - 1 characters and terminated. Works at any time.
 * Returns `status` itself, or 55 for a value that is no status; KIV_E_INVALID_PARAMS when there is no room at all. */
int32_t KIVCALL KIVStatusToString(wchar_t* dst, uint32_t dstChars, int32_t status);

/* KIV_S_SUCCESS when the host interface, the named applet and the graphics hardware's protected decryption are
 * all usable, and KIV_E_UNAVAILABLE in every other case, a null `appletName` too. It opens a session with the applet
 * and closes it again. Works before KIVInit too. */
KivResultType KIVCALL KIVGetCapabilities(uint32_t commsConfig, const char* appletName);

/* Initialises the library if need be, then opens a session with the applet that the first 32 characters of
 * `appletId` name. *pAppletInstanceId must be 0 and receives the session's id; any other value asks to attach to
 * that session of another process instead, and `appletId` is not used.
 *
 * KIV_E_CREATED_NON_SHARED_SESSION is a success. Initialising: KIV_E_UNAVAILABLE and
 * KIV_E_NO_DISPLAY_CONNECTED_TO_VGPU say that the graphics adapter is missing or drives no monitor, and
 * KIV_E_WINAPI_FAILURE that a call of Windows failed while the library looked for them. KIV_E_INTERNAL_SERVICE_ERROR
 * says that the host interface is missing, not trusted or failing, KIV_E_REGISTRY_READ_ERROR that its folder cannot
 * be read from the registry, and KIV_E_INTERNAL_SVC_API_UNAVAILABLE that it lacks a function.
 * Opening: KIV_E_INVALID_APP_NAME: the name is null or there is no such applet; KIV_E_INVALID_PARAMS: a null
 * `pAppletInstanceId` with a name. KIV_E_SHARED_SESSION_NOT_SUPPORTED: the applet refused a shared session and
 * `commsConfig` has no KIV_COMMSSESSION_SHARED_FAIL_FIX; KIV_E_MAX_APP_SESSIONS_REACHED: it takes no more sessions.
 * Attaching: KIV_E_FAILURE when this process holds that session already, and KIV_E_INVALID_APP_INSTANCE_ID when there
 * is no such session.
 * Any other answer of the host interface, while it starts, opens or attaches, gives its status, such as
 * KIV_E_APP_SESSION_ABORTED or KIV_E_INSUFFICIENT_BUFFER_SIZE; one that has none gives KIV_E_INTERNAL_SERVICE_ERROR,
 * or KIV_E_INVALID_APP_INSTANCE_ID when attaching. */
KivResultType KIVCALL KIVInit(uint32_t commsConfig, const char* appletId, uint32_t* pAppletInstanceId);

/* KIVInit with KIV_INIT_ flags, which count only on the call that initialises the library: there, flags of 8 or more
 * give KIV_E_INVALID_STATUS and leave it uninitialised. Once it is initialised they are not looked at. */
KivResultType KIVCALL KIVInitEx(uint32_t commsConfig, const char* appletId, uint32_t* pAppletInstanceId,
                                uint32_t flags);

/* Closes one applet session, or all of them when the id is 0. The library is de-initialised with the last one, and
 * also when the host interface fails to close the session: all the others are then closed too, and the answer is
 * KIV_S_SUCCESS. KIV_E_INVALID_APP_INSTANCE_ID: no such session; KIV_E_ALREADY_DEINITIALIZED: the id is 0 and the
 * library is not initialised.
 *
 * Warning: call KIVCloseSession first. A secure display session that this call has to close keeps the machine's
 * one session taken until the process unloads the library or ends. */
KivResultType KIVCALL KIVDeInit(uint32_t appletInstanceId);

/* Exchanges one message of the application's own with the applet, under the host-interface command `commandId`.
 * `in` is null exactly when `inSize` is 0; framed, `inSize` is at most 65,516 (KIV_E_INVALID_PARAMS),
 * and in the direct mode (KIV_COMMSMODE_DIRECT) the host interface sets the limit. *outSize gives the capacity,
 * which is not 0 when there is an `out`, and receives the answer's length. With a null `out` the answer is dropped
 * and `outSize` is optional. An `appletInstanceId` of 0 gives KIV_E_INVALID_PARAMS, and nothing is sent.
 * KIV_E_INVALID_APP_INSTANCE_ID: no such applet session. KIV_E_INSUFFICIENT_BUFFER_SIZE: the host interface found no
 * room or, framed, the applet answered nothing; *outSize is then left as it was. In the direct mode an empty answer is
 * a success, with *outSize 0. Otherwise the statuses of an exchange.
 *
 * Warning: an answer longer than the capacity is never copied, but a framed answer may reach one byte into its
 * trailer: then the status is KIV_S_SUCCESS and *outSize is one more than the capacity. Compare before reading. */
KivResultType KIVCALL KIVSendRecv(uint32_t appletInstanceId, uint32_t handle, uint16_t dataType, uint32_t inSize,
                                  const uint8_t* in, uint32_t* outSize, uint8_t* out, uint32_t commandId);

/* ---- The secure display session ---- */

/* Binds the protected display path to a window. There is one such session on the machine: while any process holds
 * it the answer is KIV_E_MAX_KIV_SESSIONS_REACHED. The window must lie within the work area of a monitor of the
 * protected adapter, and should keep its size. It may belong to any process: that is not checked.
 *
 * KIV_E_INVALID_PARAMS: a null `WindowHandle`, or an `AppletInstanceId` of 0. KIV_E_INVALID_WINDOW_HANDLE: there is
 * no such window; KIV_E_INVALID_APP_INSTANCE_ID: no such applet session.
 * The window's verdict: KIV_E_UNAVAILABLE and KIV_E_NO_DISPLAY_CONNECTED_TO_VGPU as for KIVInit,
 * KIV_E_WINDOW_NOT_IN_VGPU_DISPLAY when the window is on no monitor of the protected adapter,
 * KIV_E_CANNOT_DISPLAY_IMAGE when it is too large for the protected path, KIV_E_WINAPI_FAILURE when a call of Windows
 * failed on the way. KIV_E_INTERNAL_SERVICE_ERROR: the applet or the driver refused the session.
 *
 * The count is kept in the library's image, so it binds the processes that load the same file. One that crashes or
 * is killed with a session open leaves it taken until all of them have unloaded the library.
 *
 * Warning: KIV_E_IMAGE_SPANNING_DISPLAYS, when the window crosses the edge of that monitor's work area (whether or
 * not another display lies beyond), is a success that shows nothing. The handle is valid and must be closed, but the
 * session has no device: KIVSetStreamKey, KIVCreateStdImage and KIVCreateStdImageEx answer KIV_E_FAILURE in it,
 * KIVSubmitFrame KIV_E_CANNOT_DISPLAY_IMAGE, and no click hits. Moving the window does not mend it: close the
 * session, move the window inside the work area, and establish again. */
KivResultType KIVCALL KIVEstablishSession(const KivProps* props, uint32_t* pSessionHandle);

/* Releases the session's images, ends its event registration and frees the machine's session. It answers
 * KIV_S_SUCCESS for every session handle that it knows. */
KivResultType KIVCALL KIVCloseSession(uint32_t sessionHandle);

/* Call it when the window has moved, so that the library finds the window's monitor again: a press counts only
 * within the work area of that monitor. It gives no verdict on the new place. KIV_E_FAILURE: a call failed while
 * the library looked. */
KivResultType KIVCALL KIVWindowMove(uint32_t sessionHandle);

/* Registers `callback`, or unregisters when it is null. Once an image or a frame is shown, or a stream key is set,
 * a thread of the library asks the driver every 750 ms whether the session is still protected; on a loss or a failed
 * query it calls back once and ends. Unregister before registering again (KIV_E_UNREGISTER_CALLBACK_FIRST);
 * unregistering with nothing registered gives KIV_E_NO_EVENTS_REGISTERED, and a thread that cannot be started
 * KIV_E_REGISTER_EVENT_FAIL. Both events are always reported, whatever *events holds, but `events` must not be null.
 * The thread keeps the library loaded: FreeLibrary does not end a registration.
 *
 * The callback may call any function of the library. Warning: a callback that spends 1000 ms in the application's
 * own code after another thread has unregistered or closed the session is terminated with its thread. So post a
 * message from it rather than wait for the user or for the thread that closes. */
KivResultType KIVCALL KIVRegisterEvents(uint32_t sessionHandle, const KivEvents* events, KivEventCallback callback,
                                        void* context);

/* ---- Images ----
 *
 * An image must fit the window's client area (KIV_E_IMAGE_WINDOW_BOUNDS; KIV_E_WINAPI_FAILURE when the area cannot
 * be read). Repaint a new image once after it is made.
 */

/* Has the applet render `image` and shows it; on Direct3D 9Ex it appears with the next KIVRepaintImage.
 * `length` is sizeof(KivStdImage) plus the logo's bytes, at most 65000 (KIV_E_LOGO_IMAGE_SIZE_MAX). The reserved
 * arguments are ignored; the library writes the session handle into `image->Reserved1`.
 * With a null `position` the image is scaled to the client area.
 *
 * Warning: with a position the image keeps its size and is centred, whatever the position says.
 *
 * The description is checked before anything reaches the applet, in this order. KIV_E_INVALID_PARAMS: `length` does
 * not match the logo. KIV_E_INVALID_IMAGE_ID: an id outside KIV_FIRST_IMAGE_ID to KIV_LAST_IMAGE_ID.
 * KIV_E_INVALID_KIVSTDIMAGE_TYPE: another type of image. KIV_E_INVALID_INPUT: the logo, borders and buttons (three by
 * four for a PIN pad) do not fit the image. Then KIV_E_IMAGE_ID_IN_USE: release it first; then the client area.
 * Then the statuses of an exchange, such as KIV_E_INVALID_APP_INPUT when the applet refuses the description, and
 * KIV_E_INVALID_INPUT when it answers with no image, or with an answer longer than its room, which is not read.
 * KIV_E_CANNOT_DISPLAY_IMAGE: the applet's image is smaller
 * than the picture, or the driver cannot show it. KIV_E_FAILURE: a chunk of the image did not come whole, or the
 * driver refused the image's key. */
KivResultType KIVCALL KIVCreateStdImage(uint32_t sessionHandle, const KivImagePosition* position, KivStdImage* image,
                                        uint32_t length, uint32_t reserved1, uint32_t reserved2);

/* The same for an extended description; `imageType` is KIV_IMAGE_PINPAD or KIV_IMAGE_CUSTOM. `length` is
 * sizeof(KivStdImageEx) plus the size of each block that is present (40, 40, 8, 16 and 8 bytes), without the bytes
 * that the data blocks point to. KIV_E_INVALID_PARAMS also for a data block with a Length and no Data and, framed,
 * for more than 65,512 bytes of `length` and data blocks together (with AuxData alone, 65,436 in its block). An unknown
 * session handle gives KIV_E_INVALID_APP_INPUT. The other statuses are those of KIVCreateStdImage; the ids of a pad's
 * buttons and strip must be free (KIV_E_IMAGE_ID_IN_USE), and the buttons must lie within the client area.
 * A pad that fails part-way keeps the ids of the buttons made so far; release them with KIV_ALL_IMAGES.
 *
 * Warning: when the applet answers with no image, or with an answer longer than its room, the result is
 * KIV_S_SUCCESS. An image without ButtonPositions then shows nothing; on a pad, that button or the strip is left out
 * and the rest is shown. */
KivResultType KIVCALL KIVCreateStdImageEx(uint32_t sessionHandle, uint32_t imageType, uint32_t flags,
                                          const KivStdImageEx* image, uint32_t length);

/* Gives the driver the key of the frames that follow: the first 16 bytes of `key`, which must have that many
 * (KIV_E_INVALID_PARAMS). KIV_E_FAILURE: the driver refused the key. */
KivResultType KIVCALL KIVSetStreamKey(uint32_t sessionHandle, uint16_t keyLength, const uint8_t* key);

/* Shows a frame that was encrypted elsewhere, in place of any image with that id. Any id will do but KIV_ALL_IMAGES
 * (KIV_E_INVALID_IMAGE_ID, before the message is read); 0 too. `position` is optional and works as in
 * KIVCreateStdImage. The message is big-endian: the bytes 1 and 2, a 32-bit length, two unused bytes, and then that
 * many bytes of fields {8-bit type, 32-bit length, value}, after which nothing is read:
 *
 *     1  the encrypted pixels, four bytes each, row by row
 *     7  optional: an unused byte, a 32-bit count, and per element 32-bit x, y, width, height and ten more bytes
 *     8  32-bit width and height, each from 1 to 2^31 - 1
 *     9  the 16-byte initialisation vector
 *
 * A value longer than these is taken, and the bytes past them are not read. Only the first ten elements take clicks.
 * On Direct3D 9Ex the frame appears with the next KIVRepaintImage.
 *
 * KIV_E_INVALID_PARAMS: a `bufferSize` of 0. KIV_E_INVALID_MSGUNIT_HEADER: the first two bytes are wrong.
 * KIV_E_INSUFFICIENT_BUFFER_SIZE: the header's eight bytes are cut short, whatever the first two hold, or its length
 * runs past `bufferSize`.
 * KIV_E_INVALID_TLV_TYPE: an unknown field. KIV_E_INVALID_TLV_LENGTH: a field that runs past the message's length,
 * a size shorter than 8 bytes, a vector shorter than 16, elements that do not fit their count, or pixels too few for
 * the size. KIV_E_FRAME_TLV_NOT_FOUND: no pixels; KIV_E_EXPECTED_TLVS: no size, a size out of range, or no vector.
 * Then the client area, as for every image. KIV_E_CANNOT_DISPLAY_IMAGE: the driver cannot show it. */
KivResultType KIVCALL KIVSubmitFrame(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* position,
                                     uint32_t bufferSize, const uint8_t* buffer);

/* Presents an image, or KIV_ALL_IMAGES, again. Call it on WM_PAINT, and validate the window there (BeginPaint and
 * EndPaint, or ValidateRect), since the library does not. With KIV_ALL_IMAGES and no image at all it paints the
 * background and answers KIV_E_INVALID_IMAGE_ID; an id that names no image gives the same, and paints nothing.
 * KIV_E_WINAPI_FAILURE: the window's client area cannot be read. KIV_E_CANNOT_DISPLAY_IMAGE: the driver could not
 * present an image; with KIV_ALL_IMAGES the others are still shown. */
KivResultType KIVCALL KIVRepaintImage(uint32_t sessionHandle, uint32_t imageId);

/* Removes an image, or KIV_ALL_IMAGES, from the window. While the last image shown came from the applet (not from
 * KIVSubmitFrame), it is cancelled on the applet too. A single image goes whatever the applet answers, and a failed
 * cancel gives the status of that exchange; KIV_ALL_IMAGES always answers KIV_S_SUCCESS. KIV_E_INVALID_IMAGE_ID: no
 * such image. */
KivResultType KIVCALL KIVReleaseImage(uint32_t sessionHandle, uint32_t imageId);

/* KIVReleaseImage with a choice of how the background is refreshed; KIVReleaseImage uses KIV_REFRESH_DIRECT3D. */
KivResultType KIVCALL KIVReleaseImageEx(uint32_t sessionHandle, uint32_t imageId, uint32_t refreshBkType);

/* ---- Input ----
 *
 * For an image id that names no image, each function below answers KIV_E_INVALID_IMAGE_ID. The mouse, submit and
 * clear functions answer KIV_E_INVALID_IMAGE for an image that takes no more input, once its answer was fetched.
 */

/* Forward every press and release of the mouse button. The answer is KIV_E_VALID_MOUSE_INPUT when a press hit an
 * element or a release completed a click, and the harmless KIV_E_INVALID_MOUSE_INPUT otherwise, as for every click
 * on a CAPTCHA and for a press outside the work area of the protected monitor, whatever the image id.
 *
 * Warning: the limit of 127 clicks is tested before a click is counted, so the 128th is still recorded and only the
 * 129th gives KIV_E_CLICK_INPUT_COUNT_MAX. Frames and the independent-button pad take 255 clicks. */
KivResultType KIVCALL KIVMouseDown(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* point);
KivResultType KIVCALL KIVMouseUp(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* point);

/* KIVMouseUp, answering KIV_E_VALID_UNIQUE_MOUSE_INPUT for the first click on an element since the input was
 * last cleared. Independent buttons are no elements, and never give that answer. */
KivResultType KIVCALL KIVMouseUpEx(uint32_t sessionHandle, uint32_t imageId, const KivImagePosition* point);

/* Sends the recorded clicks to the applet, or for a CAPTCHA the `length` characters (at most 127,
 * KIV_E_CAPTCHA_INPUT_LENGTH_MAX) of `text`, which may be null when `length` is 0 and which other images ignore.
 * With no clicks recorded an empty entry is sent. The clicks are forgotten on success and kept on failure. A frame
 * gives KIV_E_INVALID_KIVSTDIMAGE_TYPE; otherwise the statuses of an exchange. */
KivResultType KIVCALL KIVSubmitInput(uint32_t sessionHandle, uint32_t imageId, uint16_t length, const wchar_t* text);

/* Sends the recorded clicks and fetches the applet's answer; *responseSize gives the capacity and receives the
 * length. `responseSize` is looked at before the session handle: a null one, or a capacity of 0 with a `response`,
 * gives KIV_E_INVALID_PARAMS, and nothing is sent. With a null `response` the clicks are sent and the answer is
 * dropped. An answer that does not fit gives KIV_E_INSUFFICIENT_BUFFER_SIZE, with the size needed where the applet
 * told it. Otherwise the statuses of an exchange; when the applet refuses, `response` may receive what it wrote, and
 * *responseSize is left as it was. The clicks are kept on every failure. After a success the image takes no more
 * input (KIV_E_INVALID_IMAGE). */
KivResultType KIVCALL KIVSubmitInputAndGetResponse(uint32_t sessionHandle, uint32_t imageId, uint32_t* responseSize,
                                                   uint8_t* response);

/* Forgets the recorded clicks of an image, or of KIV_ALL_IMAGES. With KIV_ALL_IMAGES it goes on past an image that
 * takes no input, and answers with the last such refusal. */
KivResultType KIVCALL KIVClearInput(uint32_t sessionHandle, uint32_t imageId);

/* Works on the indices of the elements clicked so far, which outlast KIVSubmitInput and KIVClearInput. In this
 * order, `opFlags` compares their first half with the second, as for a PIN entered twice
 * (KIV_E_ELEMENT_IDS_MISMATCH); copies at most *count of them to the optional `ids`; and erases them. A mismatch
 * stops neither the copy nor the erase. *count receives the number copied or, without a copy, the number recorded.
 * `count` is looked at before the session handle. Other bits of `opFlags` give KIV_E_INVALID_INPUT, before the image
 * is looked for, and KIV_ALL_IMAGES gives KIV_E_INVALID_IMAGE_ID. An image that takes no more input still answers.
 *
 * Warning: clicks on independent buttons (KIV_FLAG_INDEPENDENT_BUTTONS) leave no indices, and two empty halves are
 * equal. Look at *count before taking a comparison for a match. */
KivResultType KIVCALL KIVGetImageElementIDs(uint32_t sessionHandle, uint32_t imageId, uint32_t* ids, uint32_t* count,
                                            uint32_t opFlags);

#ifdef __cplusplus
}
#endif

#endif /* KESKIV_H */
