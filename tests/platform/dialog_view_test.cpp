// The dialog host's real modal loop on the SDL back end (dummy driver):
// keys, clicks and typed text reach the top dialog through SDL's queue,
// posted messages wait for the main loop, and the quit signal ends the
// dialogs first.
#include <functional>
#include <string>
#include <vector>

#include "core/window_backend.h"
#include "gs/platform_ext.h"
#include "sdl_window_fixture.h"
#include "ui/dialog_view.h"
#include "win32/dialog.h"
#include "win32/resource.h"

namespace {

struct Seen {
    HWND dialog = nullptr;
    std::vector<int> commands;
    std::string typed;  // cp932 text of edit 1006 when 1008 was pressed
};
Seen* g_run = nullptr;

// 1010 / 1008 end with 1, 1009 / 1016 with 0, the title bar with 0.
INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) g_run->dialog = hwnd;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        int id = LOWORD(wParam);
        g_run->commands.push_back(id);
        if (id == 1008) {
            char text[64];
            GetDlgItemTextA(hwnd, 1006, text, sizeof text);
            g_run->typed = text;
        }
        if (id == 1010 || id == 1008) EndDialog(hwnd, 1);
        if (id == 1009 || id == 1016) EndDialog(hwnd, 0);
    }
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) EndDialog(hwnd, 0);
    return 0;
}

class DialogView : public SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        g_run = &run;
    }
    void TearDown() override {
        GsDialogHostAfterDraw(nullptr);
        g_run = nullptr;
        SdlWindowTest::TearDown();
    }
    // Runs the template; `atFrame` acts after each drawn frame (1, 2, ...).
    // A run that has not ended after 60 frames is closed.
    INT_PTR RunDialog(int templateId, std::function<void(int frame)> atFrame) {
        int frame = 0;
        GsDialogHostAfterDraw([&, atFrame] {
            ++frame;
            atFrame(frame);
            if (frame == 60) EndDialog(run.dialog, 99);  // never answered
        });
        return DialogBoxParamA(GsModuleHandle(), MAKEINTRESOURCEA(templateId), main, &Proc, 0);
    }
    POINT Centre(int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(run.dialog, id), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};  // the window is at 0, 0
    }
    void Click(POINT at, bool down) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = at.x;
        ev.motion.y = at.y;
        Push(ev);
        ev = {};
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = at.x;
        ev.button.y = at.y;
        Push(ev);
    }
    Seen run;
};

TEST_F(DialogView, KeysPressTheFocusedButton) {
    struct Case {
        std::vector<SDL_Keycode> keys;
        INT_PTR result;
        std::vector<int> commands;
    } cases[] = {
        {{SDLK_RETURN}, 1, {1010}},
        {{SDLK_TAB, SDLK_RETURN}, 0, {1009}},
        {{SDLK_TAB, SDLK_SPACE}, 0, {1009}},
        {{SDLK_ESCAPE, SDLK_TAB, SDLK_TAB, SDLK_RETURN}, 1, {IDCANCEL, 1010}},
    };
    for (const Case& c : cases) {
        run = Seen();
        INT_PTR result = RunDialog(117, [&](int frame) {
            if (frame != 2) return;
            for (SDL_Keycode k : c.keys) {
                SDL_Scancode s = SDL_GetScancodeFromKey(k);
                PushKey(k, s, true);
                PushKey(k, s, false);
            }
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(run.commands, c.commands);
    }
}

// A click whose press and release arrive together still counts.
TEST_F(DialogView, AClickOnCancel) {
    INT_PTR result = RunDialog(117, [&](int frame) {
        if (frame != 2) return;
        Click(Centre(1009), true);
        Click(Centre(1009), false);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(run.commands, std::vector<int>{1009});
}

// Typed text reaches the focused edit; text that cp932 cannot hold is
// refused.
TEST_F(DialogView, TypedTextGoesIntoTheEdit) {
    auto text = [&](const char* utf8) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        std::snprintf(ev.text.text, sizeof ev.text.text, "%s", utf8);
        Push(ev);
    };
    INT_PTR result = RunDialog(145, [&](int frame) {
        if (frame == 3) text("たろ");
        if (frame == 5) text("\xF0\x9F\x98\x80");  // an emoji
        if (frame == 7) text("う");
        if (frame == 9) {
            PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
            PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
        }
    });
    EXPECT_EQ(result, 1);
    std::string want;
    ASSERT_TRUE(GsUtf8ToCp932("たろう", &want));
    EXPECT_EQ(run.typed, want);
}

TEST_F(DialogView, PostedMessagesWaitAndTheQuitSignalEndsTheDialog) {
    ASSERT_TRUE(PostMessageA(main, WM_USER + 5, 1, 2));
    INT_PTR result = RunDialog(145, [&](int frame) {
        if (frame == 2) gs::win::RaiseQuitSignal();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(run.commands.empty());
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    bool endSession = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) endSession |= m.message == WM_ENDSESSION;
    EXPECT_TRUE(endSession);
}

}  // namespace

namespace {

// After the renderer is reset (a lost device), the host sets itself up again
// and the dialog is still drawn and answered.
TEST_F(DialogView, GoesOnAfterARendererReset) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    uint32_t inside = 0;
    INT_PTR result = RunDialog(117, [&](int frame) {
        if (frame == 2) GsDialogHostRendererReset();
        if (frame == 4) {
            POINT c = Centre(1010);
            SDL_Rect r{c.x, c.y, 1, 1};
            SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &inside, 4);
            PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_NE(inside & 0xFFFFFF, 0u);  // the button, not the black frame
}

}  // namespace
