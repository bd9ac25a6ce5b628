/** Controls what stand_in.cpp puts beneath the binding. */
final class StandIn {
    private StandIn() {}

    /** From now on the exported functions return {@code status}, and {@code word} as their id, handle or length. */
    static native void answer(int status, int word);

    static native void setAppletsRemain(boolean remain);

    /** Fails the AWT step of that name from now on; "allocate" fails the binding's next allocation. */
    static native void fail(String step);

    /** Runs {@code action} in the middle of the next call of that name, as another thread might. */
    static native void during(String call, Runnable action);

    /** The calls that arrived since the log was last taken. */
    static native String takeLog();

    /** Calls the last accepted registration back on a new native thread, and returns its result. */
    static native int report(int appletInstanceId, int session, int flags, int status);
}
