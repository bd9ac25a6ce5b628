import com.velor.host.kes.kiv.KivEventListener;
import com.velor.host.kes.kiv.KivStdImage;
import com.velor.host.kes.kiv.kesKiv;
import com.velor.host.kes.kiv.kesKivException;
import java.awt.Canvas;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;

/**
 * Asks for a PIN of four digits, which the applet learns and this program does not. On a 32-bit JVM:
 *
 * <pre>java -Djava.library.path=folder-of-kesKiv.dll -cp kesKiv.jar;. PinPad applet-name</pre>
 */
public final class PinPad {
    private static final int IMAGE = kesKiv.KIV_FIRST_IMAGE_ID;
    private static final int PAD_WIDTH = 300;
    private static final int PAD_HEIGHT = 400;
    private static final int PIN_LENGTH = 4;
    private static final int WHITE = 0xFFFFFF;

    private interface Step {
        void run() throws kesKivException;
    }

    // Only the event thread touches these.
    private final kesKiv kiv = new kesKiv();
    private final Frame frame = new Frame("Enter your PIN");
    private long applet;
    private int session;
    private int digits;

    public static void main(String[] args) {
        EventQueue.invokeLater(() -> new PinPad().open(args[0]));
    }

    private void open(String appletName) {
        Canvas canvas = showWindow();
        System.loadLibrary("jawt");
        attempt(() -> {
            applet = kiv.KIVInit(0, appletName);
            session = kiv.KIVEstablishSession(canvas, WHITE, applet);
            KivEventListener listener = (id, handle, events, status) -> {
                EventQueue.invokeLater(() -> close("The display is no longer protected."));
                return true;
            };
            kiv.KIVRegisterEvents(session, kesKiv.KIV_EVENT_SESSION_LOST, listener);
            kiv.KIVCreateStdImage(session, kesKiv.NO_POSITION, describePad());
            canvas.repaint();
        });
    }

    private static KivStdImage describePad() {
        KivStdImage pad = new KivStdImage();
        pad.kivImageType = kesKiv.KIV_IMAGE_PINPAD;
        pad.kivImageId = IMAGE;
        pad.kivImageSize = PAD_WIDTH | PAD_HEIGHT << 16;
        pad.buttonSize = 80 | 80 << 16;
        pad.buttonBorderWidth = 2;
        pad.kivImageColor = WHITE;
        pad.frameColor = WHITE;
        pad.buttonColor = 0xF0E8E0;
        pad.buttonBorderColor = 0x905020;
        return pad;
    }

    private Canvas showWindow() {
        Canvas canvas = new Canvas() {
            private static final long serialVersionUID = 1L;

            @Override
            public void paint(Graphics unused) {
                whileOpen(() -> kiv.KIVRepaintImage(session, IMAGE));
            }
        };
        canvas.setSize(PAD_WIDTH, PAD_HEIGHT);
        canvas.addMouseListener(new MouseAdapter() {
            @Override
            public void mousePressed(MouseEvent event) {
                whileOpen(() -> kiv.KIVMouseDown(session, IMAGE, point(event)));
            }

            @Override
            public void mouseReleased(MouseEvent event) {
                whileOpen(() -> {
                    kiv.KIVMouseUp(session, IMAGE, point(event));
                    if (++digits == PIN_LENGTH) {
                        kiv.KIVSubmitInput(session, IMAGE);
                        close("The applet has the PIN.");
                    }
                });
            }
        });
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent event) {
                close("Cancelled.");
            }
        });
        frame.add(canvas);
        frame.setResizable(false);
        frame.pack();
        frame.setLocationRelativeTo(null);
        frame.setVisible(true);
        return canvas;
    }

    private static int point(MouseEvent event) {
        return event.getX() & 0xFFFF | event.getY() << 16;
    }

    private void whileOpen(Step step) {
        if (session != 0) {
            attempt(step);
        }
    }

    /** A click beside the buttons is harmless; any other exception ends the program. */
    private void attempt(Step step) {
        try {
            step.run();
        } catch (kesKivException e) {
            if (e.getStatus() != kesKiv.KIV_E_INVALID_MOUSE_INPUT) {
                close(kiv.KIVStatusToString(e.getStatus()));
            }
        }
    }

    private void close(String outcome) {
        System.out.println(outcome);
        try {
            if (session != 0) {
                kiv.KIVCloseSession(session);
            }
            if (applet != 0) {
                kiv.KIVDeInit(applet);
            }
        } catch (kesKivException e) {
            System.err.println(kiv.KIVStatusToString(e.getStatus()));
        }
        session = 0;
        applet = 0;
        frame.dispose();
    }
}
