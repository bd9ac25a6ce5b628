package com.velor.host.kes.kiv;

import java.awt.Component;

/**
 * Secure display for 32-bit Windows: a firmware applet renders a PIN pad, an OK box or a CAPTCHA that only the
 * graphics hardware can decrypt, and the application forwards clicks without learning which button lies where.
 *
 * <pre>
 * KIVInit, KIVEstablishSession, KIVCreateStdImage, then KIVRepaintImage, KIVMouseDown, KIVMouseUp ...
 * KIVSubmitInput, KIVReleaseImage, KIVCloseSession, KIVDeInit
 * </pre>
 *
 * <p>The class needs a 32-bit JVM with {@code kesKiv.dll} on its {@code java.library.path}. All state belongs to the
 * process, not to an instance, and any thread may call any method.
 *
 * <p>Each method calls the C function of its name; {@code kesKiv.h} has the details and all the statuses. Unless a
 * method says otherwise, every status but 0 is raised as a {@link kesKivException}, and a null argument raises
 * {@link #KIV_E_INVALID_PARAMS}. A point is {@code x | y << 16}, in pixels of the window's client area.
 */
public class kesKiv {
    /** A press hit an element, or a release completed a click. */
    public static final int KIV_E_VALID_MOUSE_INPUT = 5;
    /** The pointer was on no element. This is harmless. */
    public static final int KIV_E_INVALID_MOUSE_INPUT = 6;
    /** An array is too short. */
    public static final int KIV_E_INSUFFICIENT_BUFFER_SIZE = 14;
    /** The applet session was opened, but other processes cannot attach to it. */
    public static final int KIV_E_CREATED_NON_SHARED_SESSION = 25;
    /** A release completed the first click on its element since the input was last cleared. */
    public static final int KIV_E_VALID_UNIQUE_MOUSE_INPUT = 31;
    /** An argument is null or otherwise unusable. */
    public static final int KIV_E_INVALID_PARAMS = 33;
    /** The machine's one secure display session is taken. */
    public static final int KIV_E_MAX_KIV_SESSIONS_REACHED = 41;
    /** The two halves of the input differ. */
    public static final int KIV_E_ELEMENT_IDS_MISMATCH = 53;

    /** A bit of {@code commsConfig}: messages travel without header and trailer. */
    public static final int KIV_COMMSMODE_DIRECT = 0x1;
    /** A bit of {@code commsConfig}: other processes cannot attach to the applet session. */
    public static final int KIV_COMMSSESSION_NON_SHARED = 0x4;
    /** A bit of {@code commsConfig}: fall back to a non-shared session when a shared one is refused. */
    public static final int KIV_COMMSSESSION_SHARED_FAIL_FIX = 0x8;

    /** The image type of a PIN pad. */
    public static final byte KIV_IMAGE_PINPAD = 1;
    /** The image type of an OK box. */
    public static final byte KIV_IMAGE_OK_BOX = 2;
    /** The image type of a CAPTCHA. */
    public static final byte KIV_IMAGE_CAPTCHA = 3;

    /** The first id that a standard image may have. */
    public static final int KIV_FIRST_IMAGE_ID = 0x80000001;
    /** The last id that a standard image may have. */
    public static final int KIV_LAST_IMAGE_ID = 0xFFFFFFFE;
    /** The id that means every image. */
    public static final int KIV_ALL_IMAGES = 0xFFFFFFFF;
    /** The position that has an image scaled to the window. */
    public static final int NO_POSITION = -1;

    /** A flag of {@link #KIVGetImageElementIDs}: forget the ids. */
    public static final int KIV_ELEMENT_IDS_ERASE = 0x1;
    /** A flag of {@link #KIVGetImageElementIDs}: copy the ids. */
    public static final int KIV_ELEMENT_IDS_COPY = 0x2;
    /** A flag of {@link #KIVGetImageElementIDs}: compare the first half with the second. */
    public static final int KIV_ELEMENT_IDS_COMPARE_HALVES = 0x4;

    /** The event that the driver could not be asked about the session. */
    public static final int KIV_EVENT_QUERY_FAILED = 0x1;
    /** The event that the session is no longer protected. */
    public static final int KIV_EVENT_SESSION_LOST = 0x2;

    static {
        System.loadLibrary("kesKiv");
    }

    /** Makes an object through which to call the library. */
    public kesKiv() {}

    /**
     * Initialises the library if need be, and opens a session with an applet.
     *
     * <p>This also loads {@code jawt.dll}, from the folder of the Java runtime's own {@code java.dll}, so that no
     * file of that name in the current folder or on the path is taken in its place. Only in a process where no
     * {@code java.dll} is loaded is it asked for by name alone.
     *
     * <p><b>{@link #KIV_E_CREATED_NON_SHARED_SESSION} is raised like a failure</b> although the applet session is
     * open. Its id is not told, so only {@link #KIVDeInit()} closes it.
     *
     * @param commsConfig 0, or {@code KIV_COMMS} bits
     * @param appletName the applet's name, of which 32 characters count
     * @return the applet instance id: 32 bits, sign-extended
     * @throws kesKivException 19 when {@code jawt.dll} is missing; 10 when the name is null or unknown
     */
    public native long KIVInit(int commsConfig, String appletName) throws kesKivException;

    /**
     * Initialises the library like {@link #KIVInit(int, String)}, and attaches to another process's applet session.
     *
     * @param commsConfig 0, or {@code KIV_COMMS} bits
     * @param appletInstanceId the id that the other process was given
     * @throws kesKivException 19 when {@code jawt.dll} is missing; 23 when there is no such session
     */
    public native void KIVInit(int commsConfig, long appletInstanceId) throws kesKivException;

    /**
     * Closes every applet session, as {@code KIVDeInit(0L)} does.
     *
     * @throws kesKivException 52 when the library is not initialised
     */
    public native void KIVDeInit() throws kesKivException;

    /**
     * Closes an applet session. Call {@link #KIVCloseSession} first: a secure display session that this call has to
     * close keeps the machine's one session taken until the process ends.
     *
     * <p><b>Every listener is dropped</b>, whichever applet its session belongs to, and even when the call fails.
     * A session that loses its listener this way cannot be given another.
     *
     * @param appletInstanceId the applet session, or 0 for all
     * @throws kesKivException 23 when there is no such session
     */
    public native void KIVDeInit(long appletInstanceId) throws kesKivException;

    /**
     * Binds the protected display path to a component's window. A window that spans two displays raises nothing and
     * gets a session, but no image can be shown in it.
     *
     * @param window a displayable heavyweight component, such as a {@code Canvas} in a visible frame
     * @param backgroundColor the window's background, as {@code 0x00BBGGRR}
     * @param appletInstanceId the applet session
     * @return the session's handle
     * @throws kesKivException 33 when the component has no window; {@link #KIV_E_MAX_KIV_SESSIONS_REACHED}
     */
    public native int KIVEstablishSession(Component window, int backgroundColor, long appletInstanceId)
            throws kesKivException;

    /**
     * Drops the session's listener, releases its images and frees the machine's session.
     *
     * @param session the session's handle
     * @throws kesKivException 4 when there is no such session
     */
    public native void KIVCloseSession(int session) throws kesKivException;

    /**
     * Has the applet render an image, and shows it.
     *
     * @param session the session's handle
     * @param position {@link #NO_POSITION} to scale the image to the window; with any point it keeps its size and is
     *     centred
     * @param image a {@link KivStdImage}, or any object with the same fields
     * @throws kesKivException 14 when the logo's array is too short; 33 when it is null or too long, or a field is
     *     missing
     */
    public native void KIVCreateStdImage(int session, int position, Object image) throws kesKivException;

    /**
     * Forwards a press of the mouse button.
     *
     * @param session the session's handle
     * @param imageId the image
     * @param point where the pointer is
     * @return {@link #KIV_E_VALID_MOUSE_INPUT}
     * @throws kesKivException for every other status, among them 0 and {@link #KIV_E_INVALID_MOUSE_INPUT}
     */
    public native int KIVMouseDown(int session, int imageId, int point) throws kesKivException;

    /**
     * Forwards a release of the mouse button.
     *
     * @param session the session's handle
     * @param imageId the image
     * @param point where the pointer is
     * @return {@link #KIV_E_VALID_MOUSE_INPUT}
     * @throws kesKivException for every other status, among them 0 and {@link #KIV_E_INVALID_MOUSE_INPUT}
     */
    public native int KIVMouseUp(int session, int imageId, int point) throws kesKivException;

    /**
     * Forwards a release of the mouse button, and tells the first click on an element from later ones.
     *
     * <p><b>It raises for every status</b>, the successes included. Read the outcome from the exception.
     *
     * @param session the session's handle
     * @param imageId the image
     * @param point where the pointer is
     * @return never
     * @throws kesKivException always: {@link #KIV_E_VALID_UNIQUE_MOUSE_INPUT} or {@link #KIV_E_VALID_MOUSE_INPUT}
     *     when the click was recorded
     */
    public native int KIVMouseUpEx(int session, int imageId, int point) throws kesKivException;

    /**
     * Sends the recorded clicks to the applet. They are forgotten on success and kept on failure.
     *
     * @param session the session's handle
     * @param imageId the image
     * @throws kesKivException when the clicks were not accepted
     */
    public native void KIVSubmitInput(int session, int imageId) throws kesKivException;

    /**
     * Sends the user's answer to a CAPTCHA to the applet.
     *
     * @param session the session's handle
     * @param imageId the CAPTCHA
     * @param text at most 127 characters
     * @throws kesKivException 13 when the text is null; 28 when it is too long
     */
    public native void KIVSubmitInput(int session, int imageId, String text) throws kesKivException;

    /**
     * Sends the recorded clicks and fetches the applet's answer. After that the image takes no more input.
     *
     * @param session the session's handle
     * @param imageId the image
     * @param response receives the answer; null counts as empty
     * @return the answer's length
     * @throws kesKivException {@link #KIV_E_INSUFFICIENT_BUFFER_SIZE} with {@link kesKivException#getRequiredSize}
     *     when the answer does not fit
     */
    public native int KIVSubmitInputAndGetResponse(int session, int imageId, byte[] response) throws kesKivException;

    /**
     * Forgets the recorded clicks.
     *
     * @param session the session's handle
     * @param imageId the image, or {@link #KIV_ALL_IMAGES}
     * @throws kesKivException 18 when there is no such image
     */
    public native void KIVClearInput(int session, int imageId) throws kesKivException;

    /**
     * Gives the driver the key of the frames that follow. The library wipes its copies; wipe the array yourself.
     *
     * @param session the session's handle
     * @param keyLength 16
     * @param key the key
     * @throws kesKivException 33 when {@code keyLength} is negative or beyond the array
     */
    public native void KIVSetStreamKey(int session, short keyLength, byte[] key) throws kesKivException;

    /**
     * Shows a frame that was encrypted elsewhere.
     *
     * @param session the session's handle
     * @param imageId an id of the caller's choice; the frame replaces any image that has it
     * @param position as for {@link #KIVCreateStdImage}
     * @param frame the frame message, which {@code kesKiv.h} describes
     * @throws kesKivException when the message is malformed or cannot be shown
     */
    public native void KIVSubmitFrame(int session, int imageId, int position, byte[] frame) throws kesKivException;

    /**
     * Exchanges a message of the application's own with the applet.
     *
     * @param appletInstanceId the applet session
     * @param handle the context handle for the message's header
     * @param dataType the message's kind, of which 16 bits count
     * @param in the message
     * @param out receives the answer; it may be {@code in}
     * @param commandId the host interface's command
     * @return the answer's length
     * @throws kesKivException 33 when an array is null or empty
     */
    public native int KIVSendRecv(long appletInstanceId, int handle, int dataType, byte[] in, byte[] out, int commandId)
            throws kesKivException;

    /**
     * Presents an image again. Call it from the component's {@code paint}.
     *
     * @param session the session's handle
     * @param imageId the image, or {@link #KIV_ALL_IMAGES}
     * @throws kesKivException 18 when there is no such image
     */
    public native void KIVRepaintImage(int session, int imageId) throws kesKivException;

    /**
     * Removes an image from the window and cancels it on the applet.
     *
     * @param session the session's handle
     * @param imageId the image, or {@link #KIV_ALL_IMAGES}
     * @throws kesKivException 18 when there is no such image
     */
    public native void KIVReleaseImage(int session, int imageId) throws kesKivException;

    /**
     * Has a listener told when the session is no longer protected, which may be before this call returns. The
     * library keeps the listener until {@link #KIVCloseSession} or {@link #KIVDeInit(long)}.
     *
     * @param session the session's handle
     * @param events {@code KIV_EVENT} bits; both events are reported whatever they say
     * @param listener a {@link KivEventListener}, or any object with the same method
     * @throws kesKivException 33 when the listener lacks the method; 21 when the session already has one, which stays
     */
    public native void KIVRegisterEvents(int session, int events, Object listener) throws kesKivException;

    /**
     * Tells the library's version.
     *
     * @return from the lowest byte up: major, minor, build and subminor
     * @throws kesKivException when the library cannot tell
     */
    public native int KIVGetVersion() throws kesKivException;

    /**
     * Describes a status.
     *
     * @param status any number
     * @return its English text, or "Invalid status"
     */
    public native String KIVStatusToString(int status);

    /**
     * Compares, copies and erases, in this order, the indices of the elements that were clicked so far.
     *
     * @param session the session's handle
     * @param imageId the image
     * @param ids receives as many of them as fit
     * @param flag {@code KIV_ELEMENT_IDS} bits
     * @return the number copied or, without a copy, the number recorded
     * @throws kesKivException {@link #KIV_E_ELEMENT_IDS_MISMATCH} when the compared halves differ
     */
    public native int KIVGetImageElementIDs(int session, int imageId, int[] ids, int flag) throws kesKivException;

    /**
     * Has no effect.
     *
     * @param params any array
     * @return 0
     * @throws kesKivException 33 when the array is null
     */
    public native int KIVSetTestParams(int[] params) throws kesKivException;
}
