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

// Typed text reaches the focused edit through SDL's queue, in its place
// among the keys: ASCII, kana, a kanji string the input method composed;
// text that cp932 cannot hold is refused. Text input runs while the edit
// has focus.
TEST_F(DialogView, TypedTextGoesIntoTheEdit) {
    struct Step {
        int frame;
        Uint32 type;  // SDL_TEXTINPUT, SDL_TEXTEDITING or SDL_KEYDOWN (Backspace)
        const char* utf8;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* want;  // UTF-8
    } cases[] = {
        {"ascii", {{3, SDL_TEXTINPUT, "t"}, {3, SDL_TEXTINPUT, "aro"}}, "taro"},
        {"kana",
         {{3, SDL_TEXTINPUT, "たろ"}, {5, SDL_TEXTINPUT, "\xF0\x9F\x98\x80"}, {7, SDL_TEXTINPUT, "う"}},
         "たろう"},
        {"composed",
         {{3, SDL_TEXTEDITING, "か"},
          {4, SDL_TEXTEDITING, "かんじ"},
          {6, SDL_TEXTEDITING, "漢字"},
          {7, SDL_TEXTEDITING, ""},
          {7, SDL_TEXTINPUT, "漢字"}},
         "漢字"},
        // A correction typed quickly: all of it arrives in one pump.
        {"in order", {{3, SDL_TEXTINPUT, "ab"}, {3, SDL_KEYDOWN, ""}, {3, SDL_TEXTINPUT, "c"}}, "ac"},
        // Two Backspaces pressed and released in one pump delete two.
        {"two corrections", {{3, SDL_TEXTINPUT, "abc"}, {4, SDL_KEYDOWN, ""}, {4, SDL_KEYDOWN, ""}}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run = Seen();
        bool typing = false;
        INT_PTR result = RunDialog(145, [&](int frame) {
            if (frame == 2) typing = SDL_IsTextInputActive();
            for (const Step& step : c.steps) {
                if (step.frame != frame) continue;
                if (step.type == SDL_KEYDOWN) {
                    PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true);
                    PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false);
                    continue;
                }
                SDL_Event ev{};
                ev.type = step.type;
                if (step.type == SDL_TEXTINPUT)
                    std::snprintf(ev.text.text, sizeof ev.text.text, "%s", step.utf8);
                else
                    std::snprintf(ev.edit.text, sizeof ev.edit.text, "%s", step.utf8);
                Push(ev);
            }
            if (frame == 10) {
                PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
                PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
            }
        });
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(typing);
        EXPECT_FALSE(SDL_IsTextInputActive());  // off again with the dialog
        std::string want;
        ASSERT_TRUE(GsUtf8ToCp932(c.want, &want));
        EXPECT_EQ(run.typed, want);
    }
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
    // The quit this process would now make is not made: the next tests'
    // dialogs ask again.
    gs::win::ForgetQuitSignal();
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
            // Pressed and released: a key left down would stay held for
            // the dialogs of the tests after this one.
            PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
            PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_NE(inside & 0xFFFFFF, 0u);  // the button, not the black frame
}

}  // namespace
