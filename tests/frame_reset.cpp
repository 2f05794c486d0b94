// Linked into every test executable of the engine: after each test, the
// application frame is put back as a fresh process has it (no main window,
// no instance, no program folder), so that a test that started the game or
// set the frame up does not change how the next one reports errors or where
// it looks for files. Tests that run a game (gstest::GameFake) let go of
// the main window themselves, while their fake still stands.
#include <gtest/gtest.h>

#include "window/app_frame.h"

namespace {

class FrameReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (CGsAppFrame* frame = CGsAppFrame::GetFrame()) frame->ForgetRun();
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrameReset);
    return true;
}();

}  // namespace
