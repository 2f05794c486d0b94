// Random scenes: after every frame of random changes, the buffer that the
// incremental redraws built must equal the same scene drawn whole into a
// fresh buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "graphics/blit_param.h"
#include "layers/surface_sprite.h"
#include "layers/tracking_sprite.h"
#include "sprite_fixture.h"

namespace {

using spritetest::FirstDifference;
using spritetest::Picture;

// 200 is 6 * 32 + 8 and 150 is 4 * 32 + 22, so cells of 32 leave a remainder on both sides.
constexpr int kWidth = 200;
constexpr int kHeight = 150;  // not a whole number of cells
constexpr int kScenes = 40;
constexpr int kFrames = 30;

// The parameter of the suite: it goes to SetCellSize, and it is also mixed into the scene's seed
// and spelled out in the test's name.
struct CellSize {
    int width, height;
};

// One random sprite tree drawn two ways: Redraw keeps m_buffer up to date from frame to frame,
// RenderTo fills m_fresh anew each time. Choices all come from m_random, so the seed decides the
// scene, and one more or one fewer call of R changes what follows it.
class Scene {
public:
    Scene(uint32_t seed, CellSize cells) : m_random(seed) {
        m_root.Attach(nullptr, &m_buffer, kWidth, kHeight);
        m_root.SetCellSize(cells.width, cells.height);
        m_root.SetBackground(0xFF203040);
        m_root.SetVisible(1);
        // Six pictures at indices 0 to 5, then a solid one of the screen's size at index 6.
        // RepaintPicture relies on this order.
        for (int i = 0; i < 6; ++i) m_pictures.push_back(Picture(R(16, 100), R(16, 100), seed * 16 + i));
        m_pictures.push_back(spritetest::Solid(kWidth, kHeight, 0xFF806040));
        m_fresh.Create(kWidth, kHeight, 32);
        // Sprites come last because Add picks from m_pictures. The first one hangs from the root,
        // as there is no other parent yet.
        int initial = R(4, 10);
        for (int i = 0; i < initial; ++i) Add();
    }

    // One frame of 1 to 4 random changes, then both drawings.
    void Step() {
        int changes = R(1, 4);
        // The changes pile up before a single Redraw, so one sprite may be moved, hidden and
        // reparented within the same frame.
        for (int i = 0; i < changes; ++i) Change();
        GsRedrawTarget record;
        m_root.Redraw(kWidth, kHeight, record, 0);
        // The fill is not the background colour, so a pixel that RenderTo leaves uncovered shows
        // up as a difference instead of passing for background.
        m_fresh.FillRect(nullptr, 0x12345678);
        CGsSprite::RenderTo(nullptr, &m_fresh, &m_root, 0, 0);
    }

    CGsSurface& Incremental() { return m_buffer; }
    CGsSurface& Whole() { return m_fresh; }

private:
    // Both ends are included: R(16, 100) is 16 plus a remainder of 0 to 84. hi must not be lo - 1,
    // which would divide by zero.
    int R(int lo, int hi) { return lo + static_cast<int>(m_random() % uint32_t(hi - lo + 1)); }
    // Needs at least one sprite, since R(0, -1) divides by zero; AnyParent and Change check for
    // that first.
    CGsSurfaceSprite* Any() { return m_sprites[R(0, int(m_sprites.size()) - 1)].get(); }
    CGsSurface* AnyPicture() { return m_pictures[R(0, int(m_pictures.size()) - 1)].get(); }

    // The root about one time in three, otherwise a random sprite, which may itself be outside the
    // tree after Remove.
    CGsSprite* AnyParent() {
        if (m_sprites.empty() || R(0, 2) == 0) return &m_root;
        return Any();
    }

    // A node counts as below itself. Change uses this to refuse a new parent that is the sprite or
    // one of its descendants, which would close a loop of parents.
    bool IsBelow(CGsSprite* node, CGsSprite* ancestor) {
        for (CGsSprite* p = node; p; p = p->GetParent())
            if (p == ancestor) return true;
        return false;
    }

    GsBlitParam RandomParam() {
        static const int32_t kFlags[] = {0, 0x21, 0x101, 0x102, 0x121, 0x31};
        GsBlitParam p;
        // The upper bound must stay the last index of kFlags.
        p.flags = kFlags[R(0, 5)];
        p.opacity = R(0, 255);
        return p;
    }

    // The result lies within the picture and is never empty: for a width of 16, l is at most 15,
    // and then the right edge is R(16, 16) = 16.
    RECT RandomSource(CGsSurface* s) {
        int l = R(0, s->GetWidth() - 1), t = R(0, s->GetHeight() - 1);
        return RECT{l, t, R(l + 1, s->GetWidth()), R(t + 1, s->GetHeight())};
    }

    // Anywhere on the screen below the root; mostly inside a sprite parent.
    void MoveSomewhere(CGsSprite* s) {
        // A sprite without a parent gets the wide range as well. Positions from -40 up to the
        // screen's size put some sprites partly or wholly outside.
        if (s->GetParent() == &m_root || !s->GetParent())
            s->SetPosition(R(-40, kWidth), R(-40, kHeight));
        else
            s->SetPosition(R(-20, 60), R(-20, 60));
    }

    void Add() {
        auto sprite = std::make_unique<CGsSurfaceSprite>(AnyParent(), AnyPicture());
        CGsSurfaceSprite* s = sprite.get();
        if (R(0, 3) == 0) s->SetClipChildren(0);
        MoveSomewhere(s);
        s->SetPriority(R(0, 3));
        GsBlitParam p = RandomParam();
        s->SetBlitParam(&p, 1);
        // About one sprite in five gets a rectangle unrelated to its picture's size, with an
        // origin that may be off zero, which RepaintPicture has to allow for.
        if (R(0, 4) == 0) {
            RECT r{R(-5, 5), R(-5, 5), 0, 0};
            r.right = r.left + R(1, 100);
            r.bottom = r.top + R(1, 100);
            s->SetRect(&r);  // drawn stretched
        }
        s->SetVisible(R(0, 5) != 0);
        m_sprites.push_back(std::move(sprite));
    }

    // Needs at least one sprite. The children are copied out first because reparenting changes the
    // list being walked, and because s is gone after the erase.
    void Remove() {
        size_t i = static_cast<size_t>(R(0, int(m_sprites.size()) - 1));
        CGsSurfaceSprite* s = m_sprites[i].get();
        // Its children either go back to the root or leave the tree with it.
        std::vector<CGsSprite*> children = s->Children();
        bool keep = R(0, 1) == 0;
        if (keep)
            for (CGsSprite* c : children) c->SetParent(&m_root);
        m_sprites.erase(m_sprites.begin() + static_cast<long>(i));
        // In this branch the sprite is destroyed with its children still attached, and they are
        // detached afterwards. m_sprites owns children and parents alike, so they are still alive;
        // they stay there without a parent and may be hung back into the tree by a later change.
        if (!keep) {
            for (CGsSprite* c : children)
                for (auto& owned : m_sprites)
                    if (owned.get() == c) owned->SetParent(nullptr);
        }
    }

    // A picture's pixels change; every sprite showing it asks for a redraw
    // of the part that shows the change (all of it when stretched).
    void RepaintPicture() {
        // Indices 0 to 5 leave out the solid picture.
        CGsSurface* picture = m_pictures[R(0, 5)].get();
        RECT changed = RandomSource(picture);
        picture->FillRect(&changed, 0x80000000u | (m_random() & 0x00FFFFFF));
        for (auto& s : m_sprites) {
            if (s->GetSurface() != picture) continue;
            RECT src;
            s->GetSourceRect(&src);
            const RECT& own = s->GetRect();
            // Equal sizes mean one picture pixel per sprite pixel, so the changed part can be
            // carried over by swapping the source's origin for the rectangle's. With changed.left
            // 30, src.left 10 and own.left -5, r.left is 15. The result is not clipped to the
            // sprite and may lie outside it.
            if (src.right - src.left == own.right - own.left && src.bottom - src.top == own.bottom - own.top) {
                RECT r{changed.left - src.left + own.left, changed.top - src.top + own.top,
                       changed.right - src.left + own.left, changed.bottom - src.top + own.top};
                s->Invalidate(&r);
            } else {
                // Stretched pixels have no such one-to-one place, so the whole sprite is redrawn.
                s->Invalidate(nullptr);
            }
        }
    }

    // Applies one of 16 equally likely changes; the bound of R must match the last case. Some
    // draws change nothing, such as a priority equal to the old one or a refused parent. An empty
    // scene gets a sprite first, because the cases need one to work on.
    void Change() {
        if (m_sprites.empty()) {
            Add();
            return;
        }
        CGsSurfaceSprite* s = Any();
        switch (R(0, 15)) {
            case 0:
                Add();
                break;
            case 1:
                Remove();
                break;
            case 2:
                s->SetPosition(s->GetX() + R(-20, 20), s->GetY() + R(-20, 20));
                break;
            case 3:
                MoveSomewhere(s);
                break;
            case 4:
                s->SetPriority(R(0, 3));
                break;
            case 5:
                s->SetVisible(!s->IsVisible());
                break;
            case 6:
                s->SetDrawOffset(R(-10, 10), R(-10, 10));
                break;
            case 7:
                s->SetSurface(AnyPicture(), nullptr);
                break;
            case 8: {
                CGsSurface* p = s->GetSurface();
                RECT src = RandomSource(p);
                s->SetSourceRect(&src, 1);
                break;
            }
            case 9: {
                GsBlitParam p = RandomParam();
                s->SetBlitParam(&p, 1);
                break;
            }
            case 10:
                // Zero is in range, so a sprite may become empty in one or both directions.
                s->SetSize(R(0, 100), R(0, 100));
                break;
            case 11:
                s->SetRect(nullptr);
                break;
            case 12:
                RepaintPicture();
                break;
            case 13: {
                CGsSprite* parent = AnyParent();
                if (!IsBelow(parent, s)) s->SetParent(parent);
                break;
            }
            case 14: {
                static const uint32_t kColours[] = {0xFFFFFFFF, 0x000000FF, 0x00FF8000};
                // The factor R(0, 1) makes the first argument zero about half the time, so washes
                // are also taken away again.
                s->SetWash(R(-255, 255) * (R(0, 1)), kColours[R(0, 2)], kColours[R(0, 2)]);
                s->Invalidate(nullptr);
                break;
            }
            case 15:
                // Both drawings start from m_root, so they stay comparable when the root itself
                // shifts by up to 8 pixels.
                if (R(0, 1))
                    m_root.SetPosition(R(-8, 8), R(-8, 8));
                else
                    m_root.SetDrawOffset(R(-8, 8), R(-8, 8));
                break;
        }
    }

    // Members are destroyed in reverse order: the sprites go before the pictures they show and the
    // root they hang from. Keep m_sprites last.
    std::mt19937 m_random;
    CGsSurface m_buffer{1};
    CGsSurface m_fresh;
    CGsBufferSprite m_root;
    std::vector<std::unique_ptr<CGsSurface>> m_pictures;
    std::vector<std::unique_ptr<CGsSurfaceSprite>> m_sprites;
};

class SceneEquivalence : public ::testing::TestWithParam<CellSize> {};

// Pixels of the drawing that are not the background: a scene that shows
// nothing would compare equal for nothing.
int Shown(CGsSurface& s) {
    int n = 0;
    // Every third pixel each way gives 67 * 50 = 3350 samples, which is what the threshold of 300
    // in the test is measured against.
    for (int y = 0; y < s.GetHeight(); y += 3)
        for (int x = 0; x < s.GetWidth(); x += 3) n += s.GetPixel(x, y, 1) != 0xFF203040;
    return n;
}

TEST_P(SceneEquivalence, IncrementalRedrawsEqualTheWholeScene) {
    int busyFrames = 0;
    for (uint32_t seed = 1; seed <= kScenes; ++seed) {
        // The cell terms (1024 for 32x32, 32 for 1x1) differ by less than 7919, so no two scenes
        // of the suite share a seed.
        Scene scene(seed * 7919 + uint32_t(GetParam().width) * 31 + uint32_t(GetParam().height), GetParam());
        for (int frame = 0; frame < kFrames; ++frame) {
            scene.Step();
            busyFrames += Shown(scene.Whole()) > 300;
            POINT d = FirstDifference(scene.Incremental(), scene.Whole());
            if (d.x >= 0) {
                ADD_FAILURE() << "scene seed " << seed << " (cells " << GetParam().width << "x" << GetParam().height
                              << "), frame " << frame << ": pixel (" << d.x << ", " << d.y << ") is " << std::hex
                              << scene.Incremental().GetPixel(d.x, d.y, 1) << ", drawn whole "
                              << scene.Whole().GetPixel(d.x, d.y, 1);
                // A wrong buffer carries over into the next frames, so the scene ends at its first
                // difference; the other seeds still run.
                break;
            }
        }
    }
    // More than 400 of the 1200 frames must show something, or the comparison would prove little.
    EXPECT_GT(busyFrames, kScenes * kFrames / 3);
}

INSTANTIATE_TEST_SUITE_P(Cells, SceneEquivalence,
                         ::testing::Values(CellSize{32, 32}, CellSize{16, 8}, CellSize{64, 4}, CellSize{1, 1}),
                         [](const ::testing::TestParamInfo<CellSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A parent of many children (more than the tree draws one by one): the
// scene drawn in many small parts, none aligned to the others, equals the
// scene drawn at once, while the children move, hide, grow and reorder.
TEST(ManyChildren, ASceneDrawnInSmallPartsEqualsItDrawnAtOnce) {
    std::mt19937 random(2024);
    auto R = [&](int lo, int hi) { return lo + static_cast<int>(random() % uint32_t(hi - lo + 1)); };
    CGsSprite root;
    const RECT area{0, 0, kWidth, kHeight};
    root.SetRect(&area);
    root.SetVisible(1);
    root.SetDrawOffset(-7, 5);  // the children's coordinates are not the screen's
    std::vector<std::unique_ptr<CGsSurface>> pictures;
    for (int i = 0; i < 8; ++i) pictures.push_back(Picture(R(4, 40), R(4, 40), 900 + i));
    pictures.push_back(Picture(12, 400, 950));  // taller than the screen
    std::vector<std::unique_ptr<CGsSurfaceSprite>> children;
    // The range reaches past all four edges, so some children lie wholly off the screen.
    auto place = [&](CGsSurfaceSprite& s) { s.SetPosition(R(-50, kWidth + 10), R(-50, kHeight + 10)); };
    for (int i = 0; i < 150; ++i) {
        auto s = std::make_unique<CGsSurfaceSprite>(&root, pictures[size_t(R(0, 8))].get());
        GsBlitParam p;
        p.flags = R(0, 1) ? 0x21 : 0;
        s->SetBlitParam(&p, 0);
        s->SetPriority(R(0, 3));
        s->SetVisible(R(0, 6) != 0);
        place(*s);
        children.push_back(std::move(s));
    }
    // One child does not clip its own child, which lies far from it.
    children[3]->SetClipChildren(0);
    // Declared after children and pictures, so it is destroyed before its parent and its picture.
    CGsSurfaceSprite grandchild(children[3].get(), pictures[0].get());
    grandchild.SetPosition(90, 70);
    grandchild.SetVisible(1);
    // The reference below draws in the order of root.Children(), so that list has to be sorted by
    // priority before it is read.
    root.SortChildren(0);

    // The reference draws the children one by one, each as a tree of its
    // own placed where the root places it.
    CGsSurface reference, whole, parts;
    for (CGsSurface* s : {&reference, &whole, &parts}) s->Create(kWidth, kHeight, 32);
    // The root's offset of (-7, 5) puts a child's point (7, -5) at screen (0, 0). Drawn without
    // the root, a child therefore needs this area, of the screen's size, to land on the same
    // pixels.
    const RECT childArea{7, -5, kWidth + 7, kHeight - 5};
    for (int round = 0; round < 12; ++round) {
        for (CGsSurface* s : {&reference, &whole, &parts}) s->FillRect(nullptr, 0xFF000000);
        for (CGsSprite* child : root.Children()) CGsSprite::RenderTo(&childArea, &reference, child, 0, 0);
        CGsSprite::RenderTo(nullptr, &whole, &root, 0, 0);
        const int partWidth = R(3, 50), partHeight = R(3, 50);
        for (int y = 0; y < kHeight; y += partHeight)
            for (int x = 0; x < kWidth; x += partWidth) {
                // The last part in a row or column is cut at the edge: with a width of 30, the one
                // at x = 180 ends at 200.
                const RECT part{x, y, std::min(x + partWidth, kWidth), std::min(y + partHeight, kHeight)};
                // Each part is drawn at its own place, so together the parts tile the surface.
                CGsSprite::RenderTo(&part, &parts, &root, x, y);
            }
        for (CGsSurface* s : {&whole, &parts}) {
            const POINT d = FirstDifference(*s, reference);
            ASSERT_LT(d.x, 0) << (s == &whole ? "at once" : "in parts") << ", round " << round << " (parts "
                              << partWidth << "x" << partHeight << "): pixel (" << d.x << ", " << d.y << ")";
        }
        // The same child may be picked more than once in a round.
        for (int i = 0; i < 20; ++i) {
            CGsSurfaceSprite& s = *children[size_t(R(0, int(children.size()) - 1))];
            switch (R(0, 5)) {
                case 0:
                    place(s);
                    break;
                case 1:
                    s.SetPositionEx(s.GetX() + R(-30, 30), s.GetY() + R(-30, 30), 0);
                    break;
                case 2:
                    s.SetVisible(!s.IsVisible());
                    break;
                case 3:
                    // Up to 300 rows is twice the screen's height, so one child can span many
                    // parts; zero makes it empty.
                    s.SetSize(R(0, 70), R(0, 300));
                    break;
                case 4:
                    s.SetPriority(R(0, 3));
                    break;
                case 5:
                    s.SetDrawOffset(R(-20, 20), R(-20, 20));
                    break;
            }
        }
        // Priorities may have changed, so the order is restored before the next round reads it.
        root.SortChildren(0);
    }
}

}  // namespace
