// A seam window on the fake back end that records the messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gsfake/fake.h"
#include "win32/kernel.h"
#include "win32/window.h"

struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

class WindowSeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        current = this;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &WindowSeamTest::Proc;
        wc.lpszClassName = "SeamTestClass";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        hwnd = CreateWindowExA(0, "SeamTestClass", "test", WS_CAPTION, 100, 50, 1280, 720, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        Drain();
        got.clear();
    }
    void TearDown() override { current = nullptr; }

    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (current && current->recording) {
            current->got.push_back({m, w, l, 0});
            if (current->onMessage) current->onMessage(m);
        }
        return DefWindowProcA(h, m, w, l);
    }

    // Takes every queued message (up to the first FALSE) and dispatches it;
    // accelerators are offered first when a table is given. Returns the
    // messages in queue order (WM_COMMAND from accelerators included, as
    // they are sent to the window).
    std::vector<Got> Drain(HACCEL accel = nullptr) {
        std::vector<Got> out;
        MSG m;
        got.clear();
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                got.push_back({WM_QUIT, m.wParam, m.lParam, m.time});
                continue;
            }
            size_t before = got.size();
            if (accel && TranslateAcceleratorA(hwnd, accel, &m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
            // Record the time the queue gave.
            if (got.size() > before) got[before].time = m.time;
        }
        out = got;
        got.clear();
        return out;
    }

    static std::vector<Got> Only(const std::vector<Got>& v, std::vector<UINT> kinds) {
        std::vector<Got> out;
        for (const Got& g : v) {
            for (UINT k : kinds)
                if (g.message == k) out.push_back(g);
        }
        return out;
    }

    gsfake::Fake fake;
    HWND hwnd = nullptr;
    bool recording = true;
    std::vector<Got> got;
    std::function<void(UINT)> onMessage;
    static inline WindowSeamTest* current = nullptr;
};
