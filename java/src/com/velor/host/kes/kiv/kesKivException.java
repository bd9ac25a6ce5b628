package com.velor.host.kes.kiv;

/**
 * Carries the status of a call of {@link kesKiv}. The statuses are those of the C header {@code kesKiv.h}, and
 * {@link kesKiv#KIVStatusToString} has a text for each. Not all of them are failures: see
 * {@link kesKiv#KIVMouseUpEx} and {@link kesKiv#KIVInit(int, String)}.
 */
public class kesKivException extends Exception {
    private static final long serialVersionUID = 1L;

    private final int status;
    private final int requiredSize;

    /**
     * Makes the exception for a status.
     *
     * @param status the call's status
     */
    public kesKivException(int status) {
        this(status, 0);
    }

    /**
     * Makes the exception for an answer that did not fit its array.
     *
     * @param status the call's status
     * @param requiredSize the number of bytes that the answer needs
     */
    public kesKivException(int status, int requiredSize) {
        super("status " + status + (requiredSize == 0 ? "" : ", " + requiredSize + " bytes needed"));
        this.status = status;
        this.requiredSize = requiredSize;
    }

    /**
     * Tells what happened.
     *
     * @return the call's status
     */
    public int getStatus() {
        return status;
    }

    /**
     * Tells how long an array {@link kesKiv#KIVSubmitInputAndGetResponse} would have needed.
     *
     * @return the number of bytes; 0 for any other call or status
     */
    public int getRequiredSize() {
        return requiredSize;
    }
}
