// The freeze of the running game: the window's frame rate goes to 60 while
// the scene is frozen and comes back when it thaws.
#include <gtest/gtest.h>

#include <vector>

#include "window/app_frame.h"
#include "app/main_window.h"
#include "game_folder.h"
#include "graphics/pixel_env.h"
#include "gsfake/fake.h"
#include "layers/layer_manager.h"

namespace {

TEST(LayerFreeze, TheFrameRateIsSavedOnceAndRestoredOnThaw) {
    gstest::GameFake fake;
    std::vector<int> rates;  // timer rate, saved rate after each step
    gsfake::EveryIdle([&rates](int frame) {
        if (frame != 2) return;
        CGsFrameTimer& timer = CGsAppFrame::GetFrame()->GetMainWindow()->GetFrameTimer();
        CSsLayerManager* layers = CSsLayerManager::GetInstance();
        auto note = [&] {
            rates.push_back(timer.GetFrameRate());
            rates.push_back(layers->GetSavedFrameRate());
        };
        timer.SetFrameRate(30);
        layers->FreezeScene();
        note();
        timer.SetFrameRate(45);  // a second freeze saves nothing
        layers->FreezeScene();
        note();
        layers->ThawScene();
        note();
    });
    gsfake::QuitAfterFrames(4);
    const int useMmx = CGsPixelEnv::GetInstance()->useMmx;
    const int status = gsfake::RunWinMain();
    CGsPixelEnv::GetInstance()->useMmx = useMmx;  // the start-up chose the pixel loops for the process
    ASSERT_EQ(status, 0);
    EXPECT_EQ(rates, (std::vector<int>{60, 30, 45, 30, 30, 30}));
}

}  // namespace
