import com.velor.host.kes.kiv.KivEventListener;
import com.velor.host.kes.kiv.kesKivException;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.lang.ref.WeakReference;

/** Events on their way from a native thread to a listener. */
final class Listeners extends Checks {
    private static final int SESSION = 7;
    private static final int NO_LISTENER = 1;
    private static final StringBuffer heard = new StringBuffer();
    private static volatile Thread listenerThread;
    private static WeakReference<Object> lastListener;

    /** Registers a listener that notes its name and answers false. */
    private static void register(int session, String name) throws kesKivException {
        KivEventListener listener = (applet, handle, flags, status) -> {
            heard.append(name);
            return false;
        };
        lastListener = new WeakReference<>(listener);
        kiv.KIVRegisterEvents(session, 3, listener);
    }

    private static int loseSession(int session) {
        return StandIn.report(1, session, 2, 0);
    }

    private static void expectHeard(String names) {
        expect(names, heard.toString());
        heard.setLength(0);
    }

    private static void expectReleased(WeakReference<Object> listener) {
        System.gc();
        expect(null, listener.get());
    }

    static void testAnEventArrivesOnAThreadThatIsDetachedAfterwards() throws Exception {
        kiv.KIVRegisterEvents(-SESSION, 3, new Object() {
            boolean processNotification(long applet, int session, int flags, int status) {
                heard.append(applet + " " + session + " " + flags + " " + status);
                listenerThread = Thread.currentThread();
                return status == 36;
            }
        });
        expectLog("RegisterEvents(fffffff9, 3, null)");
        System.gc();

        expect(1, StandIn.report(0xFFFFFFFF, -SESSION, 1, 36));
        expectHeard("-1 -7 1 36");
        expect(false, listenerThread.isAlive());
        expect(0, StandIn.report(5, -SESSION, 2, 0));
        expectHeard("5 -7 2 0");
        expect(NO_LISTENER, loseSession(SESSION));
        expectHeard("");
    }

    static void testWhatAListenerThrowsIsDescribedAndGoesNoFurther() throws Exception {
        Thread.setDefaultUncaughtExceptionHandler((thread, e) -> heard.append("uncaught"));
        kiv.KIVRegisterEvents(SESSION, 3, (KivEventListener) (applet, session, flags, status) -> {
            listenerThread = Thread.currentThread();
            throw new IllegalStateException("thrown on purpose");
        });
        PrintStream errors = System.err;
        ByteArrayOutputStream described = new ByteArrayOutputStream();
        System.setErr(new PrintStream(described, true));
        int result = loseSession(SESSION);
        System.setErr(errors);

        expect(0, result);
        expect(true, described.toString().contains("IllegalStateException: thrown on purpose"));
        expect(false, listenerThread.isAlive());
        expectHeard("");
    }

    static void testAListenerMayCloseItsSession() throws Exception {
        kiv.KIVRegisterEvents(SESSION, 3, (KivEventListener) (applet, session, flags, status) -> {
            succeed(() -> kiv.KIVCloseSession(session));
            succeed(kiv::KIVDeInit);
            expectRaises(0, () -> kiv.KIVMouseDown(session, 0, 0));
            heard.append("closed");
            return false;
        });
        expect(0, loseSession(SESSION));
        expect(NO_LISTENER, loseSession(SESSION));
        expectHeard("closed");
        expectLog("RegisterEvents(7, 3, null) CloseSession(7) DeInit(0) MouseDown(7, 0, 0:0)");

        // Closed by another thread while the event thread attaches: the listener is not called.
        register(SESSION, "gone");
        StandIn.during("BindingLock", () -> succeed(() -> kiv.KIVCloseSession(SESSION)));
        expect(NO_LISTENER, loseSession(SESSION));
        expectHeard("");
        expectLog("RegisterEvents(7, 3, null) CloseSession(7)");
    }

    static void testAnEventDuringRegistrationReachesTheListenerThatTheLibraryAccepts() throws Exception {
        Runnable lose = () -> loseSession(SESSION);
        StandIn.during("RegisterEvents", lose);
        register(SESSION, "first");
        WeakReference<Object> first = lastListener;
        expectHeard("first");

        StandIn.answer(21, 0);
        StandIn.during("RegisterEvents", lose);
        expectRaises(21, () -> register(SESSION, "refused"));
        expectReleased(lastListener);
        StandIn.fail("allocate");
        expectRaises(12, () -> register(SESSION, "unstored"));
        expectReleased(lastListener);
        loseSession(SESSION);
        expectHeard("firstfirst");

        // The library accepts again when native code has unregistered behind the binding's back.
        StandIn.answer(0, 0);
        StandIn.during("RegisterEvents", lose);
        register(SESSION, "second");
        loseSession(SESSION);
        expectHeard("secondsecond");
        expectReleased(first);
    }

    static void testClosingDropsOneListenerAndDeInitDropsAll() throws Exception {
        register(1, "one");
        WeakReference<Object> one = lastListener;
        register(2, "two");
        register(3, "three");
        Runnable loseAll = () -> {
            for (int session = 1; session <= 3; ++session) {
                loseSession(session);
            }
        };

        StandIn.answer(4, 0);
        StandIn.during("CloseSession", loseAll);
        expectRaises(4, () -> kiv.KIVCloseSession(1));
        expectHeard("twothree");
        expectReleased(one);

        StandIn.during("DeInit", loseAll);
        expectRaises(4, () -> kiv.KIVDeInit(99));
        expectHeard("");
        expectReleased(lastListener);
    }
}
