// A 1280 x 720 seam window on the SDL back end (dummy video driver, software
// renderer), for tests of the dialog host's real drawing and modal loop.
#pragma once

#include <gtest/gtest.h>
#include <SDL.h>

#include "sdl/sdl_window.h"
#include "win32/window.h"

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "SdlWindowTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        main = CreateWindowExA(0, "SdlWindowTest", "test", WS_CAPTION, 0, 0, 1280, 720, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(main, nullptr);
        ShowWindow(main, SW_SHOWNORMAL);
        renderer = gs::sdl::RendererOf(main);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        if (main) DestroyWindow(main);
        UnregisterClassA("SdlWindowTest", nullptr);  // the next test registers it again
    }
    // Puts an event into SDL's own queue, as the desktop would.
    void Push(SDL_Event ev) {
        SDL_Window* w = gs::sdl::WindowOf(main);
        Uint32 id = SDL_GetWindowID(w);
        switch (ev.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.key.windowID = id;
                break;
            case SDL_MOUSEMOTION:
                ev.motion.windowID = id;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.button.windowID = id;
                break;
            case SDL_TEXTINPUT:
                ev.text.windowID = id;
                break;
            case SDL_TEXTEDITING:
                ev.edit.windowID = id;
                break;
            default:
                break;
        }
        SDL_PushEvent(&ev);
    }
    void PushKey(SDL_Keycode key, SDL_Scancode scancode, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.sym = key;
        ev.key.keysym.scancode = scancode;
        Push(ev);
    }

    HWND main = nullptr;
    SDL_Renderer* renderer = nullptr;
};
