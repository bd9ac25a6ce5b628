import java.awt.Component;

/** The life of the AWT library, and the look-up of a component's window. */
final class Components extends Checks {
    private static final String LOOK_UP = "GetAWT GetSurface Lock GetInfo FreeInfo Unlock FreeSurface ";
    private static final Component CANVAS = new Component() {
        private static final long serialVersionUID = 1L;
    };

    static void testTheLibraryIsLoadedWhileAnAppletSessionRemains() throws Exception {
        StandIn.fail("OpenAwt");
        expectRaises(19, () -> kiv.KIVInit(0, "pad"));
        StandIn.fail("FindEntry");
        expectRaises(19, () -> kiv.KIVInit(0, 1L));
        kiv.KIVDeInit();
        expectLog("OpenAwt OpenAwt FindEntry CloseAwt DeInit(0)");

        StandIn.fail("");
        for (int round = 0; round < 2; ++round) {
            StandIn.answer(0, 1);
            kiv.KIVInit(0, "pad");
            kiv.KIVInit(0, 2L);
            StandIn.setAppletsRemain(true);
            kiv.KIVDeInit(1);
            expectLog("OpenAwt FindEntry Init(0, \"pad\", 0) Init(0, null, 2) DeInit(1)");

            StandIn.setAppletsRemain(false);
            StandIn.answer(11, 0);
            expectRaises(11, () -> kiv.KIVDeInit(2));
            expectRaises(11, () -> kiv.KIVEstablishSession(CANVAS, 0, 2));
            expectLog("DeInit(2) CloseAwt EstablishSession(0, 0, 2)");
        }
    }

    static void testTheLibraryIsNotUnloadedUnderAnotherCall() throws Exception {
        Runnable deInit = () -> succeed(kiv::KIVDeInit);
        StandIn.during("Init", deInit);
        kiv.KIVInit(0, 1L);
        expectLog("OpenAwt FindEntry Init(0, null, 1) DeInit(0)");

        StandIn.during("IsAppletMapEmpty", () -> succeed(() -> kiv.KIVInit(0, 2L)));
        kiv.KIVDeInit();
        expectLog("DeInit(0) Init(0, null, 2)");

        StandIn.during("Unlock", deInit);
        kiv.KIVEstablishSession(CANVAS, 0, 2);
        kiv.KIVDeInit();
        expectLog(LOOK_UP.replace("Unlock", "Unlock DeInit(0)") + "EstablishSession(abcd, 0, 2) DeInit(0) CloseAwt");
    }

    static void testASessionGetsTheComponentsWindow() throws Exception {
        kiv.KIVInit(0, 1L);
        StandIn.takeLog();
        for (int status : new int[] {0, 42}) {
            StandIn.answer(status, -7);
            expect(-7, kiv.KIVEstablishSession(CANVAS, 0x102030, 0x1FFFFFFFEL));
            expectLog(LOOK_UP + "EstablishSession(abcd, 102030, fffffffe)");
        }
    }

    static void testAFailedLookUpGivesBackWhatItTookAndPassesNoWindow() throws Exception {
        kiv.KIVInit(0, 1L);
        StandIn.takeLog();
        StandIn.answer(33, 0);
        expectRaises(33, () -> kiv.KIVEstablishSession(null, 0, 1));
        expectLog("EstablishSession(0, 0, 1)");

        String[][] failures = {
            {"GetAWT", "GetAWT"},
            {"GetSurface", "GetAWT GetSurface"},
            {"Lock", "GetAWT GetSurface Lock FreeSurface"},
            {"GetInfo", "GetAWT GetSurface Lock GetInfo Unlock FreeSurface"},
        };
        for (String[] failure : failures) {
            StandIn.fail(failure[0]);
            expectRaises(33, () -> kiv.KIVEstablishSession(CANVAS, 0, 1));
            expectLog(failure[1] + " EstablishSession(0, 0, 1)");
        }
    }
}
