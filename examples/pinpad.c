/* An application that asks for a PIN through kesKiv.
 *
 *     pinpad [--ok-box | --captcha | --buttons] [--d3d9]
 *
 * The library draws into a child window, the secure view, whose mouse, paint and move messages are forwarded to it.
 * All that the application learns is that a click was valid.
 */
#include "images.h"
#include "panel.h"
#include "theme.h"

#include <kesKiv.h>

#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#define APPLET_NAME "velor-secure-display"
#define IMAGE_ID KIV_FIRST_IMAGE_ID
#define WM_PROTECTION_LOST WM_APP
#define DOT L'\x25CF'

enum { LONGEST_ENTRY = 12 };

static struct {
    ImageKind kind;
    HWND window;
    HWND view;
    uint32_t session;
    bool imageShown;
    wchar_t entry[LONGEST_ENTRY + 1]; /* a dot for each click, or the CAPTCHA's characters */
    const wchar_t* hint;
} g_app;

static bool Succeeded(const char* call, KivResultType status)
{
    if (status != KIV_S_SUCCESS) {
        wchar_t text[80];
        KIVStatusToString(text, ARRAYSIZE(text), (int32_t)status);
        fprintf(stderr, "%s: %ls (%u)\n", call, text, status);
    }
    return status == KIV_S_SUCCESS;
}

/* While messages are being handled, a failure ends the message loop. */
static void Require(const char* call, KivResultType status)
{
    if (!Succeeded(call, status))
        PostQuitMessage(EXIT_FAILURE);
}

/* ---- Input ---- */

static void Append(wchar_t character)
{
    const size_t length = wcslen(g_app.entry);
    if (length < LONGEST_ENTRY)
        g_app.entry[length] = character;
    InvalidateRect(g_app.window, NULL, FALSE);
}

static void Clear(void)
{
    Require("KIVClearInput", KIVClearInput(g_app.session, KIV_ALL_IMAGES));
    memset(g_app.entry, 0, sizeof g_app.entry);
    InvalidateRect(g_app.window, NULL, FALSE);
}

static void Submit(void)
{
    const uint16_t length = (uint16_t)wcslen(g_app.entry);
    if (length == 0)
        return;

    /* The applet keeps the PIN. KIVSubmitInputAndGetResponse would also fetch what it makes of it. */
    const KivResultType status = KIVSubmitInput(g_app.session, IMAGE_ID, length, g_app.entry);
    if (status == KIV_E_INVALID_APP_INPUT) {
        g_app.hint = L"Not accepted. Try again.";
        Clear();
    } else {
        PostQuitMessage(Succeeded("KIVSubmitInput", status) ? EXIT_SUCCESS : EXIT_FAILURE);
    }
}

static void ForwardMouse(bool pressed, LPARAM position)
{
    if (wcslen(g_app.entry) == LONGEST_ENTRY)
        return;
    const KivImagePosition point = {LOWORD(position), HIWORD(position)};
    const KivResultType status =
        pressed ? KIVMouseDown(g_app.session, IMAGE_ID, &point) : KIVMouseUp(g_app.session, IMAGE_ID, &point);

    if (status != KIV_E_VALID_MOUSE_INPUT && status != KIV_E_INVALID_MOUSE_INPUT) {
        Require(pressed ? "KIVMouseDown" : "KIVMouseUp", status);
    } else if (!pressed && status == KIV_E_VALID_MOUSE_INPUT) {
        Append(DOT);
        if (g_app.kind == IMAGE_OK_BOX)
            Submit();
    }
}

/* ---- Windows ---- */

static LRESULT CALLBACK ViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_app.imageShown && message == WM_PAINT) {
        ValidateRect(view, NULL);
        Require("KIVRepaintImage", KIVRepaintImage(g_app.session, IMAGE_ID));
        return 0;
    }
    if (g_app.imageShown && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)) {
        ForwardMouse(message == WM_LBUTTONDOWN, lParam);
        return 0;
    }
    return DefWindowProcW(view, message, wParam, lParam);
}

static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PAINTSTRUCT paint;
    switch (message) {
    case WM_PAINT:
        PaintPanel(BeginPaint(window, &paint), g_app.entry, g_app.hint);
        EndPaint(window, &paint);
        return 0;
    case WM_MOVE:
        if (g_app.imageShown)
            Require("KIVWindowMove", KIVWindowMove(g_app.session));
        return 0;
    case WM_LBUTTONUP: {
        const PanelButton button = PanelButtonAt((POINT){LOWORD(lParam), HIWORD(lParam)});
        if (button == PANEL_CLEAR)
            Clear();
        else if (button == PANEL_SUBMIT)
            Submit();
        return 0;
    }
    case WM_CHAR:
        if (wParam == VK_RETURN)
            Submit();
        else if (wParam == VK_BACK)
            Clear();
        else if (g_app.kind == IMAGE_CAPTCHA && iswalnum((wint_t)wParam))
            Append(towupper((wint_t)wParam));
        return 0;
    case WM_PROTECTION_LOST:
        fputs("The display is no longer protected.\n", stderr);
        PostQuitMessage(EXIT_FAILURE);
        return 0;
    case WM_CLOSE:
        /* The window has to outlive the session, so it is not destroyed here. */
        PostQuitMessage(EXIT_SUCCESS);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

static bool CreateWindows(void)
{
    HCURSOR arrow = LoadCursorW(NULL, IDC_ARROW);
    RegisterClassW(&(WNDCLASSW){.lpfnWndProc = MainProc, .hCursor = arrow, .lpszClassName = L"KivExample"});
    RegisterClassW(&(WNDCLASSW){.lpfnWndProc = ViewProc, .hCursor = arrow, .lpszClassName = L"KivExampleView"});

    /* No sizing border: the protected swap chain keeps the size that the view has when the session begins. */
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT frame = {0, 0, VIEW_WIDTH, VIEW_HEIGHT + PANEL_HEIGHT};
    AdjustWindowRect(&frame, style, FALSE);
    g_app.window = CreateWindowW(L"KivExample", L"kesKiv example", style | WS_VISIBLE, 120, 60,
                                 frame.right - frame.left, frame.bottom - frame.top, NULL, NULL, NULL, NULL);
    g_app.view = CreateWindowW(L"KivExampleView", NULL, WS_CHILD | WS_VISIBLE, 0, 0, VIEW_WIDTH, VIEW_HEIGHT,
                               g_app.window, NULL, NULL, NULL);
    return g_app.view != NULL;
}

/* ---- The library's life cycle, from the inside out ---- */

/* This runs on the library's thread, and must not keep it: hand the news to the window. */
static uint32_t KIVCALL OnEvent(KivEventRecord* event)
{
    PostMessageW(event->Context, WM_PROTECTION_LOST, 0, 0);
    return 0;
}

static bool RunImage(void)
{
    if (!Succeeded("Creating the image", CreateImage(g_app.session, g_app.kind, IMAGE_ID)))
        return false;
    g_app.imageShown = true;
    InvalidateRect(g_app.view, NULL, FALSE); /* Direct3D 9Ex shows an image at its first repaint */

    MSG message = {.wParam = EXIT_FAILURE};
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    g_app.imageShown = false;
    return Succeeded("KIVReleaseImage", KIVReleaseImage(g_app.session, KIV_ALL_IMAGES)) &&
           message.wParam == EXIT_SUCCESS;
}

static bool RunSession(uint32_t applet)
{
    const KivProps props = {g_app.view, THEME_BACKGROUND, applet};
    const KivResultType status = KIVEstablishSession(&props, &g_app.session);
    bool good = Succeeded("KIVEstablishSession", status);
    /* A window that spans two displays gets a session which can show nothing, and which still has to be closed. */
    if (!good && status != KIV_E_IMAGE_SPANNING_DISPLAYS)
        return false;

    const KivEvents events = KIV_EVENT_QUERY_FAILED | KIV_EVENT_SESSION_LOST;
    good = good && Succeeded("KIVRegisterEvents", KIVRegisterEvents(g_app.session, &events, OnEvent, g_app.window)) &&
           RunImage();
    return Succeeded("KIVCloseSession", KIVCloseSession(g_app.session)) && good;
}

static bool RunApplet(uint32_t initFlags)
{
    uint32_t applet = 0;
    const KivResultType status = KIVInitEx(KIV_COMMSSESSION_SHARED_FAIL_FIX, APPLET_NAME, &applet, initFlags);
    if (status != KIV_E_CREATED_NON_SHARED_SESSION && !Succeeded("KIVInitEx", status))
        return false;
    const bool good = RunSession(applet);
    return Succeeded("KIVDeInit", KIVDeInit(applet)) && good;
}

int main(int argc, char** argv)
{
    uint32_t initFlags = 0;
    g_app.hint = L"Click the digits";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--d3d9") == 0) {
            initFlags = KIV_INIT_DIRECT3D9;
        } else if (strcmp(argv[i], "--buttons") == 0) {
            g_app.kind = IMAGE_BUTTON_PAD;
        } else if (strcmp(argv[i], "--ok-box") == 0) {
            g_app.kind = IMAGE_OK_BOX;
            g_app.hint = L"Click OK";
        } else if (strcmp(argv[i], "--captcha") == 0) {
            g_app.kind = IMAGE_CAPTCHA;
            g_app.hint = L"Type the characters";
        } else {
            fputs("usage: pinpad [--ok-box | --captcha | --buttons] [--d3d9]\n", stderr);
            return EXIT_FAILURE;
        }
    }

    const bool good = CreateWindows() && RunApplet(initFlags);
    DestroyWindow(g_app.window);
    return good ? EXIT_SUCCESS : EXIT_FAILURE;
}
