// A real dialog drawn by the SDL back end (dummy video driver, software
// renderer) over a game frame, compared with a stored picture, so the
// Japanese text, the controls and the frame behind them are known to
// render.
//
// Tolerance: a pixel matches when each channel differs by at most 32 from
// its 3x3 neighbourhood in the stored picture (the renderer's edges and the
// font rasteriser's land a pixel apart from processor to processor); at most
// 1% of the dialog's pixels may not match. Outside the dialog the frame must
// be exactly as drawn. ZIZA_WRITE_REFERENCES=1 rewrites the stored picture.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gs/platform_ext.h"
#include "sdl_window_fixture.h"
#include "stored_picture.h"
#include "ui/dialog_view.h"
#include "win32/dialog.h"
#include "win32/resource.h"
#include "win32/window.h"

namespace {

const std::string kReference = std::string(ZIZA_SOURCE_DIR) + "/tests/platform/fixtures/dialog_error_report.png";

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

HWND g_dialog = nullptr;

INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        g_dialog = hwnd;
        std::string text;
        GsUtf8ToCp932("_Jump ジャンプ先が見つかりません : 第一章\n二行目の説明です。", &text);
        SetDlgItemTextA(hwnd, 1043, text.c_str());
    }
    return 0;
}

// The game frame behind the dialog: a blue field with a yellow band.
uint32_t FrameColour(int, int y) { return (y >= 300 && y < 340) ? 0xFFE0C020u : 0xFF285AA0u; }

class DialogPicture : public SdlWindowTest {};

TEST_F(DialogPicture, ErrorReportOverTheGameFrame) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    std::vector<uint32_t> frame(1280 * 720);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) frame[static_cast<size_t>(y) * 1280 + x] = FrameColour(x, y);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1280, 720);
    SDL_UpdateTexture(t, nullptr, frame.data(), 1280 * 4);
    SDL_RenderCopy(renderer, t, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_DestroyTexture(t);

    Picture shot;
    RECT dialogRect{};
    int frames = 0;
    GsDialogHostAfterDraw([&] {
        if (++frames < 3) return;
        shot.width = 1280;
        shot.height = 720;
        shot.pixels.resize(1280 * 720);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(), 1280 * 4);
        GetWindowRect(g_dialog, &dialogRect);
        EndDialog(g_dialog, 5);
    });
    EXPECT_EQ(DialogBoxParamA(GsModuleHandle(), MAKEINTRESOURCEA(9), main, &Proc, 0), 5);
    GsDialogHostAfterDraw(nullptr);
    ASSERT_EQ(frames, 3);

    // The dialog lies in the middle of the window (the window is at 0, 0).
    EXPECT_EQ(dialogRect.right - dialogRect.left, 560);
    EXPECT_EQ(dialogRect.left, (1280 - 560) / 2);
    int mismatchedFrame = 0;
    for (int y = 0; y < 720; y += 4)
        for (int x = 0; x < 1280; x += 4) {
            bool inside = x >= dialogRect.left - 2 && x < dialogRect.right + 2 && y >= dialogRect.top - 2 &&
                          y < dialogRect.bottom + 2;
            if (!inside && shot.At(x, y) != FrameColour(x, y)) ++mismatchedFrame;
        }
    EXPECT_EQ(mismatchedFrame, 0);

    Picture crop;
    crop.width = dialogRect.right - dialogRect.left + 16;
    crop.height = dialogRect.bottom - dialogRect.top + 16;
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            crop.pixels.push_back(shot.At(dialogRect.left - 8 + x, dialogRect.top - 8 + y) | 0xFF000000u);

    gstest::ExpectStoredPicture(kReference, crop.pixels, crop.width, crop.height, {32, 255, 0.01});
}

}  // namespace
