// The sprite tree: structure, priorities, change collection and drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layers/surface_sprite.h"
#include "layers/tracking_sprite.h"
#include "script/script_standin.h"
#include "sprite_fixture.h"

namespace {

using spritetest::AllPixels;
using spritetest::RecordingCollector;
using spritetest::SameRect;
using spritetest::Solid;

// A 64 x 48 buffer root with 8 x 8 cells over a black background.
class ScreenFixture : public ::testing::Test {
public:
    void SetUp() override {
        root.Attach(nullptr, &buffer, 64, 48);
        root.SetCellSize(8, 8);
        root.SetBackground(0xFF000000);
        root.SetVisible(1);
    }
    void Frame() {
        GsRedrawTarget record;
        root.Redraw(64, 48, record, 0);
    }
    CGsSurface buffer{1};
    CGsBufferSprite root;
};

TEST_F(ScreenFixture, AMovedChildLeavesNoTraceAfterItsParentShifted) {
    auto red = Solid(8, 8, 0xFFFF0000), blue = Solid(24, 24, 0xFF0000FF);
    // Each way the parent's subtree can move without the child being told.
    struct Case {
        const char* what;
        void (*shift)(CGsSprite& parent, ScreenFixture& screen);
    } cases[] = {
        {"offset", [](CGsSprite& p, ScreenFixture&) { p.SetDrawOffset(8, 0); }},
        {"moved while hidden", [](CGsSprite& p, ScreenFixture& screen) {
             p.SetVisible(0);
             screen.Frame();
             p.SetPosition(16, 8);
         }},
        {"rectangle grown", [](CGsSprite& p, ScreenFixture&) { p.SetSize(40, 40); }},
    };
    for (const Case& c : cases) {
        CGsSurfaceSprite parent(&root, blue.get());
        parent.SetPosition(8, 8);
        parent.SetVisible(1);
        CGsSurfaceSprite child(&parent, red.get());
        child.SetPosition(20, 20);
        child.SetVisible(1);
        Frame();
        c.shift(parent, *this);
        Frame();
        parent.SetVisible(1);
        Frame();
        child.SetPosition(0, 0);
        Frame();
        // Only the parent's blue and the child's red in its last place remain.
        RECT p{parent.GetX() + parent.GetOffsetX(), parent.GetY() + parent.GetOffsetY(), 0, 0};
        p.right = p.left + parent.GetRect().right;
        p.bottom = p.top + parent.GetRect().bottom;
        RECT childRect{p.left, p.top, p.left + 8, p.top + 8};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                POINT pt{x, y};
                uint32_t want = 0xFF000000;
                if (x >= p.left && x < p.right && y >= p.top && y < p.bottom) want = 0xFF0000FF;
                if (x >= childRect.left && x < childRect.right && y >= childRect.top && y < childRect.bottom)
                    want = 0xFFFF0000;
                if (buffer.GetPixel(pt.x, pt.y, 1) != want) {
                    ADD_FAILURE() << c.what << ": a trace at " << x << ", " << y;
                    y = 48;
                    break;
                }
            }
    }
}

}  // namespace
