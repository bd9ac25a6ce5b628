import com.velor.host.kes.kiv.kesKiv;
import com.velor.host.kes.kiv.kesKivException;
import java.util.Objects;

/** What the test classes share. {@code Checks Suite Case} runs the method {@code testCase} of the class Suite. */
class Checks {
    static final kesKiv kiv = new kesKiv();

    interface Call {
        void run() throws kesKivException;
    }

    public static void main(String[] args) throws Exception {
        Class.forName(args[0]).getDeclaredMethod("test" + args[1]).invoke(null);
    }

    static void expect(Object expected, Object actual) {
        if (!Objects.deepEquals(expected, actual)) {
            throw new AssertionError("\nexpected " + expected + "\n but got " + actual);
        }
    }

    static void expectLog(String calls) {
        expect(calls, StandIn.takeLog());
    }

    static kesKivException expectRaises(int status, Call call) {
        try {
            call.run();
        } catch (kesKivException e) {
            expect(status, e.getStatus());
            return e;
        }
        throw new AssertionError("status " + status + " was not raised");
    }

    /** The call raises without reaching the library. */
    static void expectRefused(int status, Call call) {
        expectRaises(status, call);
        expectLog("");
    }

    static void succeed(Call call) {
        try {
            call.run();
        } catch (kesKivException e) {
            throw new AssertionError(e);
        }
    }
}
