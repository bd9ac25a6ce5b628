import com.velor.host.kes.kiv.KivStdImage;
import java.util.LinkedHashMap;
import java.util.Map;

/** What each native passes to the library, and what it makes of the answer. */
final class Natives extends Checks {
    private static final long WIDE_ID = 0x1234567880000009L;
    private static final int POINT = 0x8002F001;
    private static final String HEADER_WITHOUT_LOGO_SIZE = "00" + "03" + "00000000" + "01000080" + "2c019001" + "f4"
            + "50003c00" + "85" + "06" + "07" + "11121300" + "21222300" + "31323300" + "41424300" + "51525300"
            + "616263ff";

    private static KivStdImage image(int logoSize, byte[] logo) {
        KivStdImage image = new KivStdImage();
        image.kivImageType = 3;
        image.kivImageId = 0x80000001;
        image.kivImageSize = 300 | 400 << 16;
        image.frameBorderWidth = (byte) 0xF4;
        image.buttonSize = 80 | 60 << 16;
        image.buttonBorderWidth = (byte) 0x85;
        image.fontType = 6;
        image.textLength = 7;
        image.kivImageColor = 0x131211;
        image.frameColor = 0x232221;
        image.frameBorderColor = 0x333231;
        image.buttonColor = 0x434241;
        image.buttonBorderColor = 0x535251;
        image.fontColor = 0xFF636261;
        image.logoSize = logoSize;
        image.logoImageBuffer = logo;
        return image;
    }

    static void testForwardTheirArgumentsAndRaiseEveryNonzeroStatus() throws Exception {
        kiv.KIVInit(0, 1L);
        StandIn.setAppletsRemain(true);
        StandIn.takeLog();

        Map<String, Call> calls = new LinkedHashMap<>();
        calls.put("Init(d, \"pad\u00e9\", 0)", () -> kiv.KIVInit(13, "pad\u00e9"));
        calls.put("Init(d, null, 80000009)", () -> kiv.KIVInit(13, WIDE_ID));
        calls.put("DeInit(0)", () -> kiv.KIVDeInit());
        calls.put("DeInit(80000009)", () -> kiv.KIVDeInit(WIDE_ID));
        calls.put("CloseSession(fffffff7)", () -> kiv.KIVCloseSession(-9));
        calls.put("CreateStdImage(7, null, [" + HEADER_WITHOUT_LOGO_SIZE + "00000000], 0, 0)",
                () -> kiv.KIVCreateStdImage(7, -1, image(0, new byte[] {1, 2, 3})));
        calls.put("CreateStdImage(7, f001:8002, [" + HEADER_WITHOUT_LOGO_SIZE + "02000100" + "0102030405fa], 0, 0)",
                () -> kiv.KIVCreateStdImage(7, POINT, image(2 | 1 << 16, new byte[] {1, 2, 3, 4, 5, -6})));
        calls.put("CreateStdImage(7, 0:0, [" + HEADER_WITHOUT_LOGO_SIZE + "01000100" + "01020304], 0, 0)",
                () -> kiv.KIVCreateStdImage(7, 0, image(1 | 1 << 16, new byte[] {1, 2, 3, 4})));
        calls.put("SubmitInput(7, 8, null)", () -> kiv.KIVSubmitInput(7, 8));
        calls.put("SubmitInput(7, 8, [6100ac20]) free[00000000]", () -> kiv.KIVSubmitInput(7, 8, "a\u20ac"));
        calls.put("SubmitInputAndGetResponse(7, 8, 0, null)", () -> kiv.KIVSubmitInputAndGetResponse(7, 8, null));
        calls.put("SubmitInputAndGetResponse(7, 8, 2, [09fe]) free[0000]",
                () -> kiv.KIVSubmitInputAndGetResponse(7, 8, new byte[] {9, -2}));
        calls.put("ClearInput(7, 8)", () -> kiv.KIVClearInput(7, 8));
        calls.put("SetStreamKey(7, [01fe]) free[0000]", () -> kiv.KIVSetStreamKey(7, (short) 2, new byte[] {1, -2, 3}));
        calls.put("SubmitFrame(7, 8, null, [0102])", () -> kiv.KIVSubmitFrame(7, 8, -1, new byte[] {1, 2}));
        calls.put("SubmitFrame(7, 8, ffff:0, [])", () -> kiv.KIVSubmitFrame(7, 8, 0xFFFF, new byte[0]));
        calls.put("SendRecv(80000009, 5, 8001, [0a0b], 3, ffff0002)",
                () -> kiv.KIVSendRecv(WIDE_ID, 5, 0x78001, new byte[] {10, 11}, new byte[3], 0xFFFF0002));
        calls.put("RepaintImage(7, ffffffff)", () -> kiv.KIVRepaintImage(7, -1));
        calls.put("ReleaseImage(7, 8)", () -> kiv.KIVReleaseImage(7, 8));
        calls.put("GetVersion()", () -> expect(0x84030201, kiv.KIVGetVersion()));
        calls.put("GetImageElementIDs(7, 8, 4, 6)", () -> kiv.KIVGetImageElementIDs(7, 8, new int[4], 6));

        for (Map.Entry<String, Call> call : calls.entrySet()) {
            StandIn.answer(0, 1);
            call.getValue().run();
            expectLog(call.getKey());
            // The successes with a detail are raised here like any failure.
            for (int status : new int[] {1, 5, 25, 42}) {
                StandIn.answer(status, 1);
                expect(0, expectRaises(status, call.getValue()).getRequiredSize());
                expectLog(call.getKey());
            }
        }

        expect("Text \u20ac", kiv.KIVStatusToString(-3));
        expect(0, kiv.KIVSetTestParams(new int[] {1}));
        expectLog("StatusToString(80, fffffffd)");
    }

    static void testTheMouseCallsAndInitHaveRulesOfTheirOwn() throws Exception {
        StandIn.answer(5, 0);
        expect(5, kiv.KIVMouseDown(7, 8, POINT));
        expect(5, kiv.KIVMouseUp(7, 8, -1));
        expectRaises(5, () -> kiv.KIVMouseUpEx(7, 8, 1));
        expectLog("MouseDown(7, 8, f001:8002) MouseUp(7, 8, ffff:ffff) MouseUpEx(7, 8, 1:0)");
        for (int status : new int[] {0, 6, 31}) {
            StandIn.answer(status, 0);
            expectRaises(status, () -> kiv.KIVMouseDown(7, 8, 0));
            expectRaises(status, () -> kiv.KIVMouseUp(7, 8, 0));
            expectRaises(status, () -> kiv.KIVMouseUpEx(7, 8, 0));
        }

        StandIn.answer(0, 0xFFFFFFFE);
        expect(-2L, kiv.KIVInit(0, "pad"));
        StandIn.answer(0, 0);
        expectRaises(19, () -> kiv.KIVInit(0, "pad"));
    }

    static void testArraysAreCopiedBackAlsoAfterAFailure() throws Exception {
        for (int status : new int[] {0, 53}) {
            StandIn.answer(status, 2);
            byte[] response = {9, 9, 9};
            byte[] in = {7};
            byte[] out = {9, 9, 9};
            byte[] both = {9, 9, 9};
            byte[] key = {4, 5};
            int[] ids = {9, 9, 9};
            Call[] calls = {
                () -> expect(2, kiv.KIVSubmitInputAndGetResponse(7, 8, response)),
                () -> expect(2, kiv.KIVSendRecv(1, 0, 0, in, out, 0)),
                () -> expect(2, kiv.KIVSendRecv(1, 0, 0, both, both, 0)),
                () -> expect(2, kiv.KIVGetImageElementIDs(7, 8, ids, 2)),
                () -> kiv.KIVSetStreamKey(7, (short) 2, key),
            };
            for (Call call : calls) {
                if (status == 0) {
                    call.run();
                } else {
                    expectRaises(status, call);
                }
            }
            byte[] answer = {1, 2, 9};
            expect(new Object[] {answer, answer, answer, new int[] {1, 2, 9}}, new Object[] {response, out, both, ids});
            expect(new byte[][] {{7}, {4, 5}}, new byte[][] {in, key});
        }

        StandIn.answer(14, 8);
        expect(8, expectRaises(14, () -> kiv.KIVSubmitInputAndGetResponse(7, 8, new byte[4])).getRequiredSize());
        expect(0, expectRaises(14, () -> kiv.KIVSendRecv(1, 0, 0, new byte[1], new byte[4], 0)).getRequiredSize());
    }

    static void testBadArgumentsNeverReachTheLibrary() throws Exception {
        kiv.KIVInit(0, 1L);
        StandIn.takeLog();

        expectRefused(10, () -> kiv.KIVInit(0, null));
        expectRefused(13, () -> kiv.KIVSubmitInput(7, 8, null));
        expectRefused(33, () -> kiv.KIVSubmitFrame(7, 8, 0, null));
        expectRefused(33, () -> kiv.KIVSendRecv(1, 0, 0, null, new byte[1], 0));
        expectRefused(33, () -> kiv.KIVSendRecv(1, 0, 0, new byte[1], null, 0));
        expectRefused(33, () -> kiv.KIVGetImageElementIDs(7, 8, null, 2));
        expectRefused(33, () -> kiv.KIVSetTestParams(null));
        expectRefused(33, () -> kiv.KIVRegisterEvents(7, 0, null));
        expectRefused(33, () -> kiv.KIVRegisterEvents(7, 0, "no listener"));

        expectRefused(33, () -> kiv.KIVSetStreamKey(7, (short) 16, null));
        expectRefused(33, () -> kiv.KIVSetStreamKey(7, (short) 17, new byte[16]));
        expectRefused(33, () -> kiv.KIVSetStreamKey(7, (short) -1, new byte[0x10000]));

        expectRefused(33, () -> kiv.KIVCreateStdImage(7, 0, null));
        expectRefused(33, () -> kiv.KIVCreateStdImage(7, 0, "no fields"));
        expectRefused(33, () -> kiv.KIVCreateStdImage(7, 0, new Object() {
            byte[] logoImageBuffer;
            long logoSize;
        }));
        expectRefused(33, () -> kiv.KIVCreateStdImage(7, 0, image(1, null)));
        expectRefused(33, () -> kiv.KIVCreateStdImage(7, 0, image(1 << 16, null)));
        expectRefused(14, () -> kiv.KIVCreateStdImage(7, 0, image(2 | 2 << 16, new byte[11])));
        // Negative as a signed size; and 43691 x 32768 x 3 is 32768 when cut to 32 bits.
        expectRefused(14, () -> kiv.KIVCreateStdImage(7, 0, image(1 | 0xFFFF << 16, new byte[11])));
        expectRefused(14, () -> kiv.KIVCreateStdImage(7, 0, image(43691 | 32768 << 16, new byte[32768])));

        expectRefused(28, () -> kiv.KIVSubmitInput(7, 8, new String(new char[0x10000])));
        kiv.KIVSubmitInput(7, 8, new String(new char[0xFFFF]));
    }

    static void testALackOfMemoryIsAStatus() {
        StandIn.fail("allocate");
        expectRefused(12, () -> kiv.KIVCreateStdImage(7, 0, image(0, null)));
        StandIn.fail("allocate");
        expectRefused(12, () -> kiv.KIVSetStreamKey(7, (short) 16, new byte[16]));
        StandIn.fail("allocate");
        expectRefused(13, () -> kiv.KIVSubmitInput(7, 8, "text"));
        StandIn.fail("allocate");
        expectRefused(12, () -> kiv.KIVSubmitInputAndGetResponse(7, 8, new byte[4]));
    }
}
