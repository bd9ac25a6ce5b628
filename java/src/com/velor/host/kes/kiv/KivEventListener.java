package com.velor.host.kes.kiv;

/** Learns that a session is no longer protected. Register it with {@link kesKiv#KIVRegisterEvents}. */
@FunctionalInterface
public interface KivEventListener {
    /**
     * Is called at most once, on a thread of the library, and may call any method of {@link kesKiv}. An exception
     * that it throws is printed on the error stream and goes no further.
     *
     * <p><b>Return promptly.</b> A listener that is still running 1000 ms after another thread has closed the
     * session is terminated with its thread, from which a JVM may not recover. Hand the news to the event thread with
     * {@code EventQueue.invokeLater}; never wait here for the user or for the thread that closes.
     *
     * @param appletInstanceId the session's applet, as {@link kesKiv#KIVInit(int, String)} returned it
     * @param sessionHandle the session
     * @param eventFlags {@link kesKiv#KIV_EVENT_SESSION_LOST} or {@link kesKiv#KIV_EVENT_QUERY_FAILED}
     * @param status 36 with a failed query, else 0
     * @return anything; the library ignores it
     */
    boolean processNotification(long appletInstanceId, int sessionHandle, int eventFlags, int status);
}
