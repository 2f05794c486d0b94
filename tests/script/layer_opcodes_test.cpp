// Every layer, screen, character, animation-slot and surface-slot command
// decodes its arguments in the script's order and reaches its operation: a
// table of script lines (in the assembler's text form), each run on a fresh
// screen, and what the operation must have done. The screen operations of
// the host are checked by what they did to the layers and slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "layer_game.h"
#include "layers/screen_layer.h"
#include "message/menu_bar.h"

namespace {

using layergame::Game;

// One table entry. RunRows uses what as the trace label, runs script on its own Game for frames
// frames, then calls check on that same Game. Nothing carries over between rows, so each script
// has to set up the layers, slots and variables it relies on.
struct Row {
    const char* what;
    std::string script;
    std::function<void(Game&)> check;
    // Counts the frames run before check. One is enough for a command that acts at once. Rows
    // whose command enters a wait that ends at its next poll pass 2, because var[99] is still 0
    // after the first frame.
    int frames = 1;
};

// Turns whole pixels into 16.16 fixed point, so Fx(100) is 6553600. The shift is done on the
// unsigned value because shifting a negative int left was undefined before C++20; Fx(-30) comes
// out as -1966080.
int32_t Fx(int v) { return int32_t(uint32_t(v) << 16); }

// Runs each row on a fresh Game and names it in the trace, so a failure inside a shared lambda
// still tells which command it came from. Both pictures are registered before the script, since a
// row may load them in its first frame.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Game g;
        g.Pattern("PIC", 40, 30, 9, {200, 100});
        g.Pattern("SYSWEATHER", 480, 600, 3);
        // The appended lines are the progress marker of all rows. var[99] turns 1 once the script
        // has passed the row's commands, so 0 means that a command is still holding it. The long
        // wait then parks the script while further frames run.
        g.Script(row.script + "\n    eval var[99] = 1\n    waitnoskip 100000000\n");
        g.Frames(row.frames);
        row.check(g);
    }
}

// Later rows lean on the layerprop codes met here and below: 1 shows the layer, 2 sets its state
// flags, 4 binds a surface slot and 11 sets the priority. Changing a code's meaning therefore
// breaks rows in nearly all the tables, not just the one that names it.
TEST(LayerOpcodes, GeometryAndPropertiesReachTheLayer) {
    RunRows({
        {"304", "layerpos 5, 11, -22",
         [](Game& g) {
             EXPECT_EQ(g.Layer(5)->GetX(), 11);
             EXPECT_EQ(g.Layer(5)->GetY(), -22);
         }},
        {"307", "layerpos 5, 4, 6\n layersize 5, 30, 40",
         [](Game& g) {
             const RECT& r = g.Layer(5)->GetRect();
             EXPECT_EQ(r.right - r.left, 30);
             EXPECT_EQ(r.bottom - r.top, 40);
         }},
        {"308", "layersize 5, 100, 60\n layersizeanchored 5, 40, 20, 0x22",
         [](Game& g) {
             // With 0x22 the right and bottom edges stay where they were. Going from 100 by 60 to
             // 40 by 20 moves the layer by 100 - 40 = 60 and 60 - 20 = 40. The rectangle itself
             // still ends at 40 and 20, as it is kept apart from the position.
             EXPECT_EQ(g.Layer(5)->GetX(), 60);
             EXPECT_EQ(g.Layer(5)->GetY(), 40);
             EXPECT_EQ(g.Layer(5)->GetRect().right, 40);
             EXPECT_EQ(g.Layer(5)->GetRect().bottom, 20);
         }},
        {"314 rectangle", "layerrect 5, 0, 1, 2, 30, 40",
         [](Game& g) {
             // The argument after the layer picks the rectangle: 0 is the layer's own, 1 in the
             // next row is the source rectangle. The last four values are edges here, not a size,
             // so 30 and 40 arrive unchanged as right and bottom.
             const RECT& r = g.Layer(5)->GetRect();
             EXPECT_EQ(r.left, 1);
             EXPECT_EQ(r.top, 2);
             EXPECT_EQ(r.right, 30);
             EXPECT_EQ(r.bottom, 40);
         }},
        {"314 source", "layerrect 5, 1, 3, 4, 10, 12",
         [](Game& g) {
             RECT r{};
             g.Layer(5)->GetSourceRect(&r);
             EXPECT_EQ(r.left, 3);
             EXPECT_EQ(r.top, 4);
             EXPECT_EQ(r.right, 10);
             EXPECT_EQ(r.bottom, 12);
         }},
        {"315", "layerrectwh 5, 0, 1, 2, 30, 40",
         [](Game& g) {
             const RECT& r = g.Layer(5)->GetRect();
             // This form takes a width and a height, so the far edges are sums: 1 + 30 = 31 and 2
             // + 40 = 42. Taking the values as edges would give 30 and 40.
             EXPECT_EQ(r.right, 31);
             EXPECT_EQ(r.bottom, 42);
         }},
        {"319 code + 1", "layerprop 5, 11, 77\n layerprop 5, 1, 1",
         [](Game& g) {
             EXPECT_EQ(g.Layer(5)->GetPriority(), 77);
             EXPECT_TRUE(g.Layer(5)->IsVisible());
         }},
        {"319 codes 0 and 44", "layerprop 5, 0, 1\n layerprop 5, 44, 1",
         [](Game& g) {
             // Neither code may show the layer, though both pass a 1, and neither may stop the
             // script, which the marker proves.
             EXPECT_FALSE(g.Layer(5)->IsVisible());
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"376", "layercolour 5, 0x12345678", [](Game& g) { EXPECT_EQ(g.Layer(5)->GetFillColour(), 0x345678u); }},
        {"378", "layerpriority 5, 9", [](Game& g) { EXPECT_EQ(g.Layer(5)->GetPriority(), 9); }},
        {"377", "layercolour 5, 0xABCDEF\n getlayercolour 5, 30\n eval var[31] = 7\n getlayercolour 600, 31",
         [](Game& g) {
             EXPECT_EQ(g.Var(30), 0xABCDEF);
             EXPECT_EQ(g.Var(31), 7);  // never created: unchanged
             // A query must not create the layer it asks about, so the lookup has to come back
             // empty after the script has read from layer 600.
             EXPECT_EQ(g.layers->FindLayer(600), nullptr);
         }},
        {"546", "layerrect 5, 1, 0, 0, 100, 50\n srcsizeanchored 5, 40, 20, 0x22",
         [](Game& g) {
             RECT r{};
             g.Layer(5)->GetSourceRect(&r);
             // The same 0x22 rule applied to the source rectangle: right 100 and bottom 50 are
             // kept, so the new size moves the near edges to 100 - 40 = 60 and 50 - 20 = 30.
             EXPECT_EQ(r.left, 60);
             EXPECT_EQ(r.top, 30);
             EXPECT_EQ(r.right, 100);
             EXPECT_EQ(r.bottom, 50);
         }},
        {"387 destination first",
         "layerprop 6, 4, 6\n layerimage 6, \"PIC\", 0\n layercolour 6, 0x112233\n copylayer 5, 6",
         [](Game& g) {
             // Layer 6 got the position (200, 100) from its picture's anchor, and layer 5 was
             // never placed by the script. Finding these numbers on layer 5 shows that the first
             // argument is the target; with the order swapped, layer 6 would have lost its colour
             // as well.
             EXPECT_EQ(g.Layer(5)->GetX(), 200);
             EXPECT_EQ(g.Layer(5)->GetY(), 100);
             EXPECT_EQ(g.Layer(5)->GetFillColour(), 0x112233u);
             // The pointers are equal, so the copy shows the surface of slot 6 itself. A later
             // change to that slot is seen through both layers.
             EXPECT_EQ(g.Layer(5)->GetSurface(), g.layers->GetSlotSurface(6));
             EXPECT_EQ(g.Layer(5)->GetRect().right - g.Layer(5)->GetRect().left, 40);
             EXPECT_EQ(g.Layer(6)->GetFillColour(), 0x112233u);
         }},
        {"386", "layerprop 5, 1, 1\n hidealllayers", [](Game& g) { EXPECT_FALSE(g.Layer(5)->IsVisible()); }},
        {"369", "bgclear 0",
         [](Game& g) {
             auto* screen = static_cast<CSsScreenLayer*>(g.layers->GetScreenLayer());
             EXPECT_EQ(screen->GetClearBackground(), 0);
             EXPECT_EQ(screen->SuspendCount(), 1);
         }},
    });
}

TEST(LayerOpcodes, TrackBlocksHoldTheValuesInTheScriptsOrder) {
    // Compares single words of one track of layer 5. The keys are byte offsets, so neighbouring
    // 32-bit values lie 4 apart. Offsets left out of the list are not checked, and the failure
    // text names the one that differs.
    auto words = [](Game& g, int track, std::vector<std::pair<int, int32_t>> expected) {
        const SsLayerTrack& t = g.Layer(5)->Track(track);
        for (auto [offset, value] : expected) EXPECT_EQ(t.At(offset), value) << "offset " << offset;
    };
    RunRows({
        {"323", "movetrack 5, 1, 2, 3, 4, 5, 6, 7, 8, 9",
         [&](Game& g) {
             // The script's values are all different, so any swap shows. The order in the block is
             // not the order in the script: the third and fourth values go to 136 and 140, the
             // fifth and sixth to 128 and 132.
             words(g, kSsTrackMove,
                   {{120, 1}, {124, 2}, {136, 3}, {140, 4}, {128, 5}, {132, 6}, {144, 7}, {148, 8}, {48, 9}, {8, 0}});
         }},
        {"324", "moveto 5, 1, 2, 3, 4, 5, 6, 7, 8, 100, 50",
         [&](Game& g) {
             // The target form turns its last two arguments into 16.16, so 100 is stored as
             // 6553600 and 50 as 3276800. It also sets 0x10000000 in the flag word at offset 8,
             // which the plain form above leaves at 0.
             words(g, kSsTrackMove, {{120, 1}, {148, 8}, {104, 6553600}, {108, 3276800}, {8, 0x10000000}});
         }},
        {"326", "resizetrack 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x44",
         [&](Game& g) {
             words(g, kSsTrackResize, {{120, 1}, {148, 8}, {48, 9}, {8, 0x44}});
         }},
        {"327", "resizeto 5, 1, 2, 3, 4, 5, 6, 7, 8, 30, 40, 0x4",
         [&](Game& g) {
             // The command adds its target bit to the script's flags instead of replacing them:
             // 0x4 becomes 0x10000004. The plain form in the row before stores its 0x44 as given.
             words(g, kSsTrackResize, {{144, 7}, {104, Fx(30)}, {108, Fx(40)}, {8, 0x10000004}});
         }},
        {"336", "rotatetrack 5, 1, 2, 3, 4, 5, 6, 7, 8, 0x20",
         [&](Game& g) {
             words(g, kSsTrackRotation,
                   {{60, 1}, {68, 2}, {72, 3}, {40, 4}, {44, 5}, {52, 6}, {56, 7}, {48, 8}, {8, 0x20}});
         }},
        {"337", "rotateto 5, 1, 2, 3, 4, 5, 6, 7, 100, 0x2",
         [&](Game& g) {
             // Rotation has a layout of its own, and its target goes to offset 48 as the plain
             // number 100, not in 16.16 as the move and resize targets do.
             words(g, kSsTrackRotation, {{60, 1}, {56, 7}, {48, 100}, {8, 0x10000002}});
         }},
        {"325", "layerpos 5, 10, 20\n movelayer 5, 40, 30, 500",
         [&](Game& g) {
             // The speed is worked out from where the layer stands. 500 ms are 30 frames, and x
             // goes from 10 to 40, so the step is Fx(30) / 30, one pixel a frame. y covers 10
             // pixels, which gives 21845 after integer division.
             words(g, kSsTrackMove,
                   {{8, 0x10000000}, {104, Fx(40)}, {108, Fx(30)}, {120, Fx(30) / 30}, {124, Fx(10) / 30}});
         }},
        {"332", "layerpos 5, 10, 20\n scrolllayer 5, 70, 80, 500",
         [&](Game& g) {
             // The distance is again taken from the layer's position: 70 - 10 = 60 pixels over 30
             // frames, so two pixels a frame.
             words(g, kSsTrackScroll, {{8, 0x10000000}, {104, Fx(70)}, {108, Fx(80)}, {120, Fx(60) / 30}});
         }},
        {"328", "layersize 5, 100, 50\n resizelayer 5, 200, 80, 1000, 0x4",
         [&](Game& g) {
             words(g, kSsTrackResize, {{8, 0x10000004}, {104, Fx(200)}, {108, Fx(80)}, {120, Fx(100) / 60}});
         }},
        {"335", "layersize 5, 100, 50\n croplayer 5, 60, 20, 1000, 0x20",
         [&](Game& g) {
             // Shrinking gives a negative step. The height goes from 50 to 20 in 1000 ms, or 60
             // frames, so Fx(-30) / 60 = -32768, half a pixel a frame.
             words(g, kSsTrackCrop, {{8, 0x10000020}, {104, Fx(60)}, {108, Fx(20)}, {124, Fx(-30) / 60}});
         }},
        {"329", "layersize 5, 100, 50\n pulselayer 5, 8, 6, 60, 0x4",
         [&](Game& g) {
             // The amplitude in whole pixels: the widths swing 100 +- 8.
             words(g, kSsTrackResize,
                   {{8, int32_t(0x80000004u)}, {104, 8}, {108, 6}, {120, Fx(100)}, {124, Fx(50)}, {60, 60}});
             // The block alone does not show that the swing is centred on the base size, so the
             // layer is run through 60 frames, the period given in the script. Both ends of the
             // swing, 100 - 8 and 100 + 8, must turn up in that time.
             g.Layer(5)->SetVisible(1);
             // The limits start far outside any real width and the wrong way round, so the first
             // measured width replaces both of them.
             int low = 1 << 30, high = -low;
             for (int i = 0; i < 60; ++i) {
                 g.Frames(1);
                 const int w = g.Layer(5)->GetRect().right;
                 low = std::min(low, w);
                 high = std::max(high, w);
             }
             EXPECT_EQ(low, 92);
             EXPECT_EQ(high, 108);
         }},
    });
}

TEST(LayerOpcodes, EffectsStartAndTheirWaitsHoldTheLayerAndTrack) {
    RunRows({
        {"340", "transition 5, 6, 1000, 0x100",
         [](Game& g) {
             // Starting a transition shows the layer by itself; the script never sets its
             // visibility. The type and the start flags must land in the track unchanged.
             const SsLayerTrack& t = g.Layer(5)->Track(kSsTrackTransition);
             EXPECT_TRUE(g.Layer(5)->IsVisible());
             EXPECT_EQ(t.Active(), 1);
             EXPECT_EQ(t.Type(), 6);
             EXPECT_EQ(t.StartFlags(), 0x100);
         }},
        {"380 as 340", "transition380 5, 6, 1000, 0x100",
         [](Game& g) {
             EXPECT_EQ(g.Layer(5)->Track(kSsTrackTransition).Type(), 6);
             EXPECT_EQ(g.Layer(5)->Track(kSsTrackTransition).StartFlags(), 0x100);
         }},
        {"342 waits on its layer and track", "transition 5, 6, 1000, 0\n trackwait 5, 0",
         [](Game& g) {
             // After one frame the script is still held, and the wait's two parameters name what
             // it is held on: layer 5 and track 0. The transition lasts 1000 ms, about 60 frames,
             // so 70 more leave room for the last step and the poll that follows it.
             EXPECT_EQ(g.Var(99), 0);
             EXPECT_EQ(g.m.Ctx().CurrentLevel().waitParam1, 5);
             EXPECT_EQ(g.m.Ctx().CurrentLevel().waitParam2, 0);
             g.Frames(70);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"342 on a track outside the blocks", "transition 5, 6, 1000, 0\n trackwait 5, 12",
         [](Game& g) { EXPECT_EQ(g.Var(99), 1); }, 2},
        {"344", "transition 5, 6, 1000, 0\n finisheffects",
         [](Game& g) {
             // Finishing means jumping to the end state, not just stopping: the track is idle and
             // the opacity stands at its final 256.
             EXPECT_EQ(g.Layer(5)->Track(kSsTrackTransition).Active(), 0);
             EXPECT_EQ(g.Layer(5)->GetOpacity(), 256);
         }},
        {"339 flags 0 shows", "layeraction 5, 3, 0, 0, 1, 2", [](Game& g) { EXPECT_TRUE(g.Layer(5)->IsVisible()); }},
        {"339 flags 1 marks", "layerprop 5, 2, 0x400000\n layeraction 5, 3, 1, 0",
         [](Game& g) {
             EXPECT_FALSE(g.Layer(5)->IsVisible());
             // The script had put 0x400000 into the state flags first. Exactly 1 afterwards means
             // that the mark replaces the old state instead of being added to it.
             EXPECT_EQ(g.Layer(5)->GetStateFlags(), 1u);
         }},
        {"691 flags 1 marks", "layeranim 5, 3, 1, 0, 4",
         [](Game& g) {
             EXPECT_FALSE(g.Layer(5)->IsVisible());
             EXPECT_EQ(g.Layer(5)->GetStateFlags(), 1u);
         }},
        {"543 544 545 act on the layer without showing it",
         "tweenrect 5, 1, 2, 3, 4, 5, 6, 7, 8, 500, 0\n tweensrcrect 5, 1, 2, 3, 4, 5, 6, 7, 8, 500, 0\n"
         " valueaction 5, 1, 2, 3, 4, 5, 6, 500",
         [](Game& g) {
             EXPECT_FALSE(g.Layer(5)->IsVisible());
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"341", "op341 1, 2, 3, 4", [](Game& g) { EXPECT_EQ(g.Var(99), 1); }},
        {"381", "colourlayer 8, 0x102030, 7, 25, 500, 2, 100",
         [](Game& g) {
             CSsBaseLayer* l = g.Layer(8);
             // The command gives no size; the layer is made to cover the whole 1280 by 720 screen.
             // It then takes its priority, colour and transition from the script and holds the
             // script on layer 8.
             EXPECT_EQ(l->GetRect().right - l->GetRect().left, 1280);
             EXPECT_EQ(l->GetRect().bottom - l->GetRect().top, 720);
             EXPECT_EQ(l->GetPriority(), 7);
             EXPECT_EQ(l->GetFillColour(), 0x102030u);
             EXPECT_EQ(l->Track(kSsTrackTransition).Type(), 25);
             EXPECT_EQ(l->Track(kSsTrackTransition).StartFlags(), 0);  // bit 2 taken out
             EXPECT_EQ(l->Track(kSsTrackTransition).Delay(), 6 - 1);   // 100 ms, one frame counted
             EXPECT_EQ(g.m.Ctx().CurrentLevel().waitParam1, 8);
             EXPECT_EQ(g.Var(99), 0);
         }},
        {"365", "screenwait -1",
         [](Game& g) {
             // The -1 has to reach the wait with its sign. With no effect running the wait ends at
             // its next poll, hence the second frame.
             EXPECT_EQ(g.m.Ctx().CurrentLevel().waitParam1, -1);
             EXPECT_EQ(g.Var(99), 1);
         },
         2},
    });
}

TEST(LayerOpcodes, QueriesWriteTheirVariables) {
    RunRows({
        {"345",
         "layerprop 5, 4, 5\n layerimage 5, \"PIC\", 0\n anchorpos 5, 0x1, 0, 10, 11\n"
         " anchorpos 5, 0, 1, 12, 13",
         [](Game& g) {
             // The picture's anchor is (200, 100). Flag 0x1 takes half the width of a 640 screen,
             // 320, from x and leaves y alone. In the second call the argument after the flags
             // asks for 16.16, so the same anchor comes back as Fx(200) and Fx(100).
             EXPECT_EQ(g.Var(10), 200 - 320);
             EXPECT_EQ(g.Var(11), 100);
             EXPECT_EQ(g.Var(12), Fx(200));
             EXPECT_EQ(g.Var(13), Fx(100));
         }},
        {"350 351 349",
         "layerpos 5, 12, 34\n layerpriority 5, 56\n getlayerx 5, 10\n getlayery 5, 11\n"
         " getlayerprio 5, 12",
         [](Game& g) {
             EXPECT_EQ(g.Var(10), 12);
             EXPECT_EQ(g.Var(11), 34);
             EXPECT_EQ(g.Var(12), 56);
         }},
        {"688", "layerpos 5, 12, 34\n layerpriority 5, 56\n eval var[11] = 99\n getlayerpos 5, 10, -1, 12",
         [](Game& g) {
             EXPECT_EQ(g.Var(10), 12);
             // A variable number of -1 drops that one result. The 99 set beforehand must survive,
             // and the third result must still go to var[12] and not slide into the gap.
             EXPECT_EQ(g.Var(11), 99);
             EXPECT_EQ(g.Var(12), 56);
         }},
        {"352 353", "layersize 5, 30, 40\n getlayerw 5, 10\n getlayerh 5, 11",
         [](Game& g) {
             EXPECT_EQ(g.Var(10), 30);
             EXPECT_EQ(g.Var(11), 40);
         }},
        {"359",
         "layerpos 5, 12, 34\n layerpriority 5, 56\n layersize 5, 30, 40\n layercolour 5, 0x123456\n"
         " layerprop 5, 4, 7\n layerprop 5, 5, 8\n layerprop 5, 23, 99\n layerprop 5, 1, 1\n"
         " getlayervalue 5, 1, 1\n getlayervalue 5, 4, 4\n getlayervalue 5, 5, 5\n"
         " getlayervalue 5, 9, 9\n getlayervalue 5, 10, 10\n getlayervalue 5, 11, 11\n"
         " getlayervalue 5, 13, 13\n getlayervalue 5, 14, 14\n getlayervalue 5, 18, 18\n"
         " getlayervalue 5, 23, 23\n eval var[2] = 5\n getlayervalue 5, 2, 2",
         [](Game& g) {
             // The script writes each value to the variable with the same number as its code, so
             // one number serves for both here. Code 2 is expected to give 0, which an untouched
             // variable might hold too; that is why var[2] is set to 5 before the query.
             for (auto [code, value] : std::vector<std::pair<int, int>>{{1, 1},
                                                                        {4, 7},
                                                                        {5, 8},
                                                                        {9, 12},
                                                                        {10, 34},
                                                                        {11, 56},
                                                                        {13, 30},
                                                                        {14, 40},
                                                                        {18, 0x123456},
                                                                        {23, 99},
                                                                        {2, 0}})
                 EXPECT_EQ(g.Var(code), value) << "code " << code;
         }},
        {"417", "layerprop 0, 1, 1\n bgpage 0, 10\n bgpage 1, 11",
         [](Game& g) {
             EXPECT_EQ(g.Var(10), 1);
             EXPECT_EQ(g.Var(11), 0);
         }},
        {"418", "layerprop 3, 1, 1\n charlayer 0, 1, 10\n charlayer 0, 0, 11",
         [](Game& g) {
             // Character slot 0 owns the layer pair 3 and 4. With layer 3 shown, argument 1 gives
             // the shown layer and argument 0 gives its partner.
             EXPECT_EQ(g.Var(10), 3);
             EXPECT_EQ(g.Var(11), 4);
         }},
    });
}

TEST(LayerOpcodes, PicturesAndSlotsReachTheirSlots) {
    RunRows({
        {"392", "layerprop 5, 4, 5\n layerimage 5, \"PIC\", 0x8",
         [](Game& g) {
             CSsBaseLayer* l = g.Layer(5);
             EXPECT_EQ(l->GetSurface(), g.layers->GetSlotSurface(5));
             EXPECT_EQ(l->GetRect().right - l->GetRect().left, 40);
             // Flag 0x8 shifts the anchor's x by 160, from 200 to 40, and leaves y as it is.
             EXPECT_EQ(l->GetX(), 200 - 160);
             EXPECT_EQ(l->GetY(), 100);
         }},
        {"392 unbound layer", "layerimage 5, \"PIC\", 0",
         [](Game& g) {
             // A layer that was never bound to a slot has nowhere to put the picture. The command
             // leaves it without a surface and the script goes on.
             EXPECT_EQ(g.Layer(5)->GetSurface(), nullptr);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"388", "layerprop 0, 4, 0\n layerpos 0, 5, 5\n bgprepare \"PIC\"",
         [](Game& g) {
             // The background ignores both its old place (5, 5) and the picture's anchor and goes
             // to x 0. It is marked and not shown at once, so that a later screen change can bring
             // it in.
             EXPECT_EQ(g.Layer(0)->GetX(), 0);
             EXPECT_EQ(g.Layer(0)->GetStateFlags(), uint32_t(kSsLayerMarked));
             EXPECT_EQ(g.Layer(0)->GetSurface(), g.layers->GetSlotSurface(0));
         }},
        {"389", "layerprop 0, 4, 0\n bgprepareat \"PIC\", 15, 25, 0, 0",
         [](Game& g) {
             EXPECT_EQ(g.Layer(0)->GetX(), 15);
             EXPECT_EQ(g.Layer(0)->GetY(), 25);
         }},
        {"383", "slotload 7, \"PIC\", 0\n slotload -1, \"PIC\", 0",
         [](Game& g) { EXPECT_EQ(g.layers->GetSlotSurface(7)->GetWidth(), 40); }},
        // A picture that does not load is reported with its name, once a
        // run; no name asks for no picture.
        {"383 a picture that does not load",
         "slotload 7, \"NOPIC\", 0\n slotload 8, \"NOPIC\", 0\n slotload 9, \"\", 0",
         [](Game& g) {
             EXPECT_EQ(g.m.host.Reports(), std::vector<std::string>{"画像ファイル読み込み失敗 : NOPIC"});
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"676", "slotcreate 60, 33, 44\n slotcreate 85, 10, 10",
         [](Game& g) {
             EXPECT_EQ(g.layers->GetSlotSurface(60)->GetWidth(), 33);
             EXPECT_EQ(g.layers->GetSlotSurface(60)->GetHeight(), 44);
         }},
        {"676 sizes the surface cannot take", "slotcreate 60, -5, 100\n slotcreate 61, 70000, 70000",
         [](Game& g) {
             // The slots still have surface objects, but empty ones. 70000 by 70000 is 4900000000
             // pixels, more than an unsigned 32-bit count can hold, so such a size must not end up
             // as a small wrapped one.
             EXPECT_EQ(g.layers->GetSlotSurface(60)->GetWidth(), 0);
             EXPECT_EQ(g.layers->GetSlotSurface(61)->GetWidth(), 0);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"415", "animslot \"Eyes01\", 0x1, 0, 0",
         [](Game& g) {
             const SsAnimSlot& s = g.m.host.animSlots[0];
             EXPECT_STREQ(s.name, "Eyes01");
             EXPECT_EQ(s.active, 1);
             EXPECT_EQ(s.flags, 1u);
             // The script gave a period of 0, which is replaced by 3. The next row passes 5 and
             // keeps it.
             EXPECT_EQ(s.period, 3);
         }},
        {"416", "animslot \"Eyes01\", 0, 5, 0\n animstop \"EYES\", 0",
         [](Game& g) {
             // The slot is found although the stop command gives the name in other case and
             // without its digits. Stopping raises the top flag bit and leaves the slot's period
             // in place.
             EXPECT_EQ(g.m.host.animSlots[0].flags, 0x80000000u);
             EXPECT_EQ(g.m.host.animSlots[0].period, 5);
         }},
    });
}

TEST(LayerOpcodes, CharacterCommandsReachTheirSlot) {
    RunRows({
        {"397", "layerprop 3, 4, 3\n charshow 0, \"PIC\", 0x1, 1, 0, 0",
         [](Game& g) {
             EXPECT_TRUE(g.Layer(3)->IsVisible());
             // Flag 0x1 places characters as it does in anchorpos: 200 - 320 = -120.
             EXPECT_EQ(g.Layer(3)->GetX(), 200 - 320);
             EXPECT_EQ(g.m.host.charSlots[0].anchor, 1);
         }},
        {"401 with nothing started goes on", "layerprop 3, 4, 3\n charshowwait 0, \"PIC\", 0, 1, 0, 0",
         [](Game& g) { EXPECT_EQ(g.Var(99), 1); }},
        {"678 always waits", "layerprop 3, 4, 3\n charshowwait678 0, \"PIC\", 0, 1, 0, 0",
         [](Game& g) {
             // Here the script is held for a poll even though the show has no duration, while
             // charshowwait in the row above goes straight on in the same case. The extra frame is
             // that poll.
             EXPECT_EQ(g.Var(99), 0);
             g.Frame();
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"402", "charwait 0", [](Game& g) { EXPECT_EQ(g.Var(99), 1); }, 2},
        {"405", "charwait405 0", [](Game& g) { EXPECT_EQ(g.Var(99), 1); }, 2},
        {"410", "layerprop 3, 4, 3\n charshow 0, \"PIC\", 0, 1, 0, 0\n charhide 0, 7, 500, 0",
         [](Game& g) {
             EXPECT_EQ(g.Layer(3)->Track(kSsTrackTransition).Type(), 7);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"411", "layerprop 3, 4, 3\n charshow 0, \"PIC\", 0, 1, 0, 0\n charhidewait 0, 7, 500, 0",
         [](Game& g) { EXPECT_EQ(g.Var(99), 0); }},
        {"412", "charpriority 0, 50",
         [](Game& g) {
             // The two layers of a slot get neighbouring priorities: the given one for the page in
             // front and one more for the other. With neither shown, layer 3 counts as the front
             // page; the row further down shows layer 4 and expects the numbers swapped.
             EXPECT_EQ(g.Layer(3)->GetPriority(), 50);
             EXPECT_EQ(g.Layer(4)->GetPriority(), 51);
         }},
        {"412 waits for the running fade",
         "layerprop 3, 4, 3\n charshow 0, \"PIC\", 0, 6, 500, 0\n"
         " charpriority 0, 50",
         [](Game& g) {
             // The show runs a 500 ms fade, about 30 frames, and the priority command holds the
             // script until it is over. The 40 frames cover the fade and the closing poll, and the
             // priority must be set by then.
             EXPECT_EQ(g.Var(99), 0);
             g.Frames(40);
             EXPECT_EQ(g.Var(99), 1);
             EXPECT_EQ(g.Layer(3)->GetPriority(), 50);
         }},
        {"412 back page shown", "layerprop 4, 1, 1\n charpriority 0, 50",
         [](Game& g) {
             EXPECT_EQ(g.Layer(4)->GetPriority(), 50);
             EXPECT_EQ(g.Layer(3)->GetPriority(), 51);
         }},
        {"413", "charreorder 2",
         [](Game& g) {
             // Slot s owns layers 3 + 2s and 4 + 2s. The named slot 2, layers 7 and 8, gets 0.
             // Slots before it move up by one step, so slot 0 gets 10 and slot 1 gets 20; slots
             // after it get ten times their number, so slot 3 gets 30 and slot 8 gets 80.
             EXPECT_EQ(g.Layer(7)->GetPriority(), 0);
             EXPECT_EQ(g.Layer(8)->GetPriority(), 0);
             EXPECT_EQ(g.Layer(3)->GetPriority(), 10);
             EXPECT_EQ(g.Layer(6)->GetPriority(), 20);
             EXPECT_EQ(g.Layer(9)->GetPriority(), 30);
             EXPECT_EQ(g.Layer(20)->GetPriority(), 80);
         }},
        {"414", "op414 1, 2, 3, \"x\", 5, 6", [](Game& g) { EXPECT_EQ(g.Var(99), 1); }},
    });
}

// A shown picture: layer N bound to slot S, "PIC" at its anchor (200, 100).
std::string ShownPic(int layer, int slot) {
    const std::string n = std::to_string(layer);
    // The order matters: the slot is bound first, because layerimage gives an unbound layer no
    // surface. The closing line break lets a caller append its own command directly.
    return "layerprop " + n + ", 4, " + std::to_string(slot) + "\n layerimage " + n + ", \"PIC\", 0\n layerprop " + n +
           ", 1, 1\n";
}

uint32_t SlotPixel(Game& g, int slot, int x, int y) { return g.layers->GetSlotSurface(slot)->GetPixel(x, y, 1); }

// Most flags here choose a bank. Without 0x10000000 a change works on the low layers and on screen
// layers 1022 and 1023; with it, on the layers above 1023, with 1454 and 1455 as its screens.
// Captures are told apart by slot: 48, 49 or 50.
TEST(LayerOpcodes, ScreenCommandsReachTheHostsScreenOperations) {
    RunRows({
        {"360", "scenetransition 0x10000000, 2, 3000, 0x40",
         [](Game& g) {
             EXPECT_TRUE(g.Layer(1454)->IsVisible());
             EXPECT_TRUE(g.Layer(1455)->IsVisible());
             EXPECT_FALSE(g.Layer(1023)->IsVisible());
             EXPECT_EQ(g.Layer(1455)->Track(kSsTrackTransition).Type(), 2);
             EXPECT_EQ(g.Layer(1455)->Track(kSsTrackTransition).StartFlags(), 0x40);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"361", ShownPic(5, 5) + " freeze 0x4000000",
         [](Game& g) {
             // At gives the picture's colour at a screen point when its top left corner lies at
             // the first pair of numbers. The same point in slot 48 must stay empty, which proves
             // that the capture went to the one slot only.
             EXPECT_EQ(SlotPixel(g, 49, 200, 100), g.At("PIC", 200, 100, 200, 100));  // the odd slot
             EXPECT_EQ(SlotPixel(g, 48, 200, 100), 0u);
             EXPECT_TRUE(g.Layer(1022)->IsVisible());
             EXPECT_FALSE(g.Layer(5)->IsVisible());
         }},
        {"362", ShownPic(5, 5) + " layerprop 5, 2, 1\n capturenew 0",
         [](Game& g) {
             EXPECT_EQ(SlotPixel(g, 49, 201, 101), g.At("PIC", 200, 100, 201, 101));
             // The state 1 set by the script has turned into the pending state, so the layer is
             // out of the captured picture's way now and due to appear when the change ends.
             EXPECT_EQ(g.Layer(5)->GetStateFlags(), uint32_t(kSsLayerPendingShow));
             EXPECT_FALSE(g.Layer(5)->IsVisible());
         }},
        {"366", ShownPic(1060, 60) + " layerprop 1060, 2, 1\n capturemarked 0x40000000",
         [](Game& g) {
             EXPECT_NE(SlotPixel(g, 48, 200, 100), 0u);
             EXPECT_EQ(g.Layer(1060)->GetStateFlags(), uint32_t(kSsLayerPendingShow));
         }},
        {"367", "layerprop 1100, 2, 2\n layerprop 5, 2, 2\n endbanktransition 0x10000000",
         [](Game& g) {
             // Both layers carry the same state 2, so only the bank can tell them apart: ending
             // the change of bank 1 shows layer 1100 and leaves layer 5 hidden.
             EXPECT_TRUE(g.Layer(1100)->IsVisible());
             EXPECT_FALSE(g.Layer(5)->IsVisible());
         }},
        {"368", ShownPic(5, 5) + ShownPic(1060, 60) + " captureoverlay 0x10000000",
         [](Game& g) {
             // The overlay has a slot of its own, 50. Slot 48 must stay untouched, and the layers
             // keep their visibility, unlike after a freeze.
             EXPECT_NE(SlotPixel(g, 50, 200, 100), 0u);
             EXPECT_EQ(SlotPixel(g, 48, 200, 100), 0u);
             EXPECT_TRUE(g.Layer(5)->IsVisible());
         }},
        {"385", ShownPic(5, 5) + ShownPic(1100, 60) + " hidefortransition 0x10000000",
         [](Game& g) {
             EXPECT_TRUE(g.Layer(5)->IsVisible());
             EXPECT_FALSE(g.Layer(1100)->IsVisible());
         }},
        {"668", ShownPic(5, 5) + " preparescene 0",
         [](Game& g) {
             EXPECT_EQ(SlotPixel(g, 49, 200, 100), g.At("PIC", 200, 100, 200, 100));
             // The script never marked layer 5. Being visible was enough to make it pending, in
             // contrast to capturenew above, where the row sets the state itself.
             EXPECT_EQ(g.Layer(5)->GetStateFlags(), uint32_t(kSsLayerPendingShow));
             EXPECT_FALSE(g.Layer(5)->IsVisible());
         }},
        {"677", ShownPic(5, 5) + " slotcreate 60, 1280, 720\n slotcapture 60, 4\n slotcapture -1, 5",
         [](Game& g) { EXPECT_EQ(SlotPixel(g, 60, 239, 129), g.At("PIC", 200, 100, 239, 129)); }},
        {"390", "layerprop 0, 4, 0\n bgtransition \"PIC\", 0x4, 6, 700, 0x10, 3, 4",
         [](Game& g) {
             EXPECT_EQ(g.Layer(1023)->Track(kSsTrackTransition).Type(), 6);
             EXPECT_EQ(g.Layer(1023)->Track(kSsTrackTransition).StartFlags(), 0x10);
             EXPECT_EQ(g.Layer(0)->GetX(), 3);
             EXPECT_EQ(g.Layer(0)->GetY(), 4);
             // The new background is placed and pending while layer 1023 runs the change. The
             // script waits on that screen layer's track 0, not on the background layer.
             EXPECT_EQ(g.Layer(0)->GetStateFlags(), uint32_t(kSsLayerPendingShow));
             EXPECT_EQ(g.m.Ctx().CurrentLevel().waitParam1, 1023);
             EXPECT_EQ(g.m.Ctx().CurrentLevel().waitParam2, 0);
             g.Frames(3);  // a repeating fade: the wait goes on
             EXPECT_EQ(g.Var(99), 0);
         }},
        {"390 missing background", "layerprop 0, 4, 0\n bgtransition \"NOBG\", 0x4, 6, 700, 0x10, 3, 4",
         [](Game& g) {
             EXPECT_EQ(g.m.host.Reports(), std::vector<std::string>{"画像ファイル読み込み失敗 : NOBG"});
             EXPECT_EQ(g.Layer(1023)->Track(kSsTrackTransition).Type(), 6);  // the change still runs
         }},
        {"391 missing background", "layerprop 0, 4, 0\n bgrule \"NOBG\", \"PIC\", 0, 12, 700, 40",
         [](Game& g) { EXPECT_EQ(g.m.host.Reports(), std::vector<std::string>{"画像ファイル読み込み失敗 : NOBG"}); }},
        {"391 missing rule", "layerprop 0, 4, 0\n bgrule \"PIC\", \"NORULE\", 0x10000000, 12, 700, 40",
         [](Game& g) {
             EXPECT_EQ(g.m.host.Reports(), std::vector<std::string>{"画像ファイル読み込み失敗 : NORULE"});
             EXPECT_EQ(g.Layer(1455)->GetRuleVague(), 40);
             // Without a rule slot the change of bank 1 ends at once; layer 0
             // stays marked for the next change of bank 0.
             EXPECT_FALSE(g.Layer(1455)->IsVisible());
             EXPECT_EQ(g.Layer(0)->GetStateFlags(), uint32_t(kSsLayerMarked));
         }},
        {"391", "layerprop 0, 4, 0\n layerprop 1023, 5, 2\n bgrule \"PIC\", \"PIC\", 0, 12, 700, 40, 8, 9",
         [](Game& g) {
             EXPECT_TRUE(g.m.host.Reports().empty());
             // Property 5 of layer 1023 named slot 2 as the rule slot, and the rule picture must
             // be loaded there. This 40 is the picture's width; the 40 in the next check is the
             // script's own argument.
             EXPECT_EQ(g.layers->GetSlotSurface(2)->GetWidth(), 40);
             EXPECT_EQ(g.Layer(1023)->GetRuleVague(), 40);
             EXPECT_EQ(g.Layer(1023)->Track(kSsTrackTransition).Type(), 12);
             EXPECT_EQ(g.Layer(1023)->Track(kSsTrackTransition).StartFlags(), 0);
             EXPECT_EQ(g.Layer(0)->GetX(), 8);
             EXPECT_EQ(g.Layer(0)->GetY(), 9);
         }},
        {"363", ShownPic(5, 5) + " sceneaction 4, 8, 128, 8",
         [](Game& g) {
             EXPECT_EQ(SlotPixel(g, 49, 200, 100), g.At("PIC", 200, 100, 200, 100));
             // The captured screen shakes for one cycle of 4 frames and the
             // script waits for it; then the poll ends the change.
             EXPECT_TRUE(g.Layer(1023)->IsVisible());
             EXPECT_TRUE(g.Layer(1023)->IsTrackActive(kSsTrackAction));
             // These are frames 2 and 3, still inside the four-frame cycle. The four after them
             // pass its end and the poll that removes the captured screen and lets the script go
             // on.
             g.Frames(2);
             EXPECT_EQ(g.Var(99), 0);
             g.Frames(4);
             EXPECT_FALSE(g.Layer(1023)->IsVisible());
             EXPECT_TRUE(g.Layer(5)->IsVisible());
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"364", ShownPic(5, 5) + " sceneactionhidden 3, 1, 2, 3",
         [](Game& g) {
             EXPECT_EQ(SlotPixel(g, 49, 200, 100), g.At("PIC", 200, 100, 200, 100));
             g.Frames(2);  // a ray without a duration ends at its first step
             EXPECT_TRUE(g.Layer(5)->IsVisible());
         }},
        {"687", ShownPic(5, 5) + " frozenlayer 8, 7, 3, 1, 2, 3",
         [](Game& g) {
             CSsBaseLayer* l = g.Layer(8);
             EXPECT_EQ(SlotPixel(g, 49, 200, 100), g.At("PIC", 200, 100, 200, 100));
             EXPECT_TRUE(g.Layer(5)->IsVisible());  // the layers are kept
             EXPECT_FALSE(g.Layer(1022)->IsVisible());
             // Layer 8 shows the captured slot directly, without a copy of its own, so the next
             // capture into slot 49 would change what it displays.
             EXPECT_EQ(l->GetSurfaceSlot(), 49);
             EXPECT_EQ(l->GetSurface(), g.layers->GetSlotSurface(49));
             EXPECT_EQ(l->GetPriority(), 7);
             EXPECT_EQ(l->GetStateFlags(), uint32_t(kSsLayerShownAtEveryEnd));
             EXPECT_TRUE(l->IsVisible());
         }},
        {"373", "weather 2, 40, 3, 9, 0x10, 4, 10, 20, 1270, 700",
         [](Game& g) {
             // The second word, 320, is not in the script: it is the first particle layer, put in
             // by the host. The other six words are the script's first six arguments in order.
             const int32_t block[] = {2, 320, 40, 3, 9, 0x10, 4};
             for (int w = 0; w < 7; ++w) EXPECT_EQ(g.layers->Weather().words[w], block[w]) << w;
             // Forty particles from layer 320 end at 320 + 40 - 1 = 359. Checking the first and
             // the last of them, and that layer 360 does not exist, pins the count without
             // visiting each one. Track offsets 80 to 92 hold the rectangle, of which the first
             // and last edges are compared.
             for (int i : {320, 359}) {
                 const SsLayerTrack& t = g.Layer(i)->Track(kSsTrackParticle);
                 EXPECT_EQ(t.Type(), 2) << i;
                 EXPECT_EQ(t.At(80), 10);
                 EXPECT_EQ(t.At(92), 700);
                 EXPECT_EQ(g.Layer(i)->GetSurfaceSlot(), 30);
                 EXPECT_TRUE(g.Layer(i)->IsVisible());
             }
             EXPECT_EQ(g.layers->FindLayer(360), nullptr);
         }},
        {"375", "weather 2, 4, 3, 9, 0x10, 4, 0, 0, 1280, 720\n weatherupdate -1, 800",
         [](Game& g) {
             // With -1 the weather ends at once, whatever the 800 after it says: a single frame
             // leaves the particle track idle and the layer hidden.
             EXPECT_EQ(g.Layer(320)->Track(kSsTrackParticle).Active(), 0);
             EXPECT_FALSE(g.Layer(320)->IsVisible());
         }},
        {"609", "eval var[0] = 5\n edgescroll 1, 2, 3, 4, 5, 6",
         [](Game& g) {
             const SsEdgeScroll& s = g.m.host.edgeScroll;
             EXPECT_EQ(s.maxX, Fx(1));
             EXPECT_EQ(s.maxY, Fx(2));
             // The last two limits are stored negated, so the script gives the distance to the
             // left and upward as positive numbers, and 3 becomes -3 in 16.16.
             EXPECT_EQ(s.minX, Fx(-3));
             EXPECT_EQ(s.minY, Fx(-4));
             EXPECT_EQ(g.Var(99), 0);  // waits for the player
             // Skip mode is what releases the wait here. var[0] was set to 5 beforehand, so the 0
             // read below must have been written by the command.
             g.m.host.skipBits = kSsSkipMode;
             g.Frames(2);
             EXPECT_EQ(g.Var(0), 0);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"420", "slotcreate 60, 20, 20\n slotload 61, \"PIC\", 0\n slotblit 60, 1, 2, 3, 4, 61, 5, 6, 0x100",
         [](Game& g) {
             for (int y = 0; y < 6; ++y)
                 for (int x = 0; x < 5; ++x) {
                     // The target is 3 by 4 at (1, 2), so columns 1 to 3 and rows 2 to 5 are
                     // filled. The source starts at (5, 6), which is the same as laying the
                     // picture's corner at (-4, -4): target (1, 2) then reads picture point (5,
                     // 6). Points outside must stay 0.
                     const bool inside = x >= 1 && x < 4 && y >= 2 && y < 6;
                     EXPECT_EQ(SlotPixel(g, 60, x, y), inside ? g.At("PIC", -4, -4, x, y) : 0u) << x << "," << y;
                 }
         }},
        {"421", "slotcreate 60, 20, 20\n slottext 60, 1, 2, 16, 0xFF0000, \"\"",
         [](Game& g) {
             CGsSurface* s = g.layers->GetSlotSurface(60);
             EXPECT_EQ(s->GetTextColor(), 0xFF0000u);
             EXPECT_EQ(s->GetTextAntialias(), 1);
         }},
    });
}

// A sprite on the screen that notes, at each draw, whether the menu bar was
// hidden (the captures draw the screen; the frames here draw nothing else).
struct MenuBarWitness : CGsSprite {
    explicit MenuBarWitness(CGsSprite* parent) : CGsSprite(parent) {
        // The sprite covers the whole screen and is visible, so that a capture drawing the
        // screen's children reaches it wherever it looks.
        const RECT r{0, 0, 1280, 720};
        SetRect(&r);
        SetVisible(1);
    }
    int Draw(CGsSurface*, const RECT*) override {
        ++draws;
        // A hide count of 0 means that the bar would be drawn into the captured picture. The
        // sprite paints nothing itself and just counts.
        if (CSsMenuBar::GetInstance()->hideCount == 0) ++shown;
        return 1;
    }
    int draws = 0, shown = 0;
};

TEST(LayerOpcodes, EveryScreenCaptureRunsWithTheMenuBarHidden) {
    const char* scripts[] = {
        "scenetransition 0, 6, 500, 0",
        "freeze 0",
        "preparescene 0",
        "sceneaction 3, 1, 2",
        "sceneactionhidden 3, 1, 2, 3",
        "slotcreate 60, 1280, 720\n slotcapture 60, 4",
        "layerprop 0, 4, 0\n bgtransition \"PIC\", 0, 6, 500, 0",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Game g;
        g.Pattern("PIC", 40, 30, 9, {200, 100});
        // Declared after the Game so that it is destroyed first, while its parent screen layer
        // still exists. It must also be in place before the frame that runs the script, or the
        // capture would go unnoticed.
        MenuBarWitness witness(g.layers->GetScreenLayer());
        g.Script(ShownPic(5, 5) + " " + script + "\n    eval var[99] = 1\n    waitnoskip 100000000\n");
        g.Frame();
        // Without this check a command that captured nothing would pass, because shown would be 0
        // then too.
        EXPECT_GT(witness.draws, 0);
        EXPECT_EQ(witness.shown, 0);
        // Each hide must be matched by a show once the command is done; a count left above 0 would
        // keep the bar hidden for good.
        EXPECT_EQ(CSsMenuBar::GetInstance()->hideCount, 0);
    }
}

TEST(LayerOpcodes, WhileSkippingEffectsRunToTheirEndAtOnce) {
    const std::vector<std::pair<const char*, std::function<void(Game&)>>> rows = {
        {"transition 5, 6, 1000, 0",
         [](Game& g) {
             EXPECT_EQ(g.Layer(5)->Track(kSsTrackTransition).Active(), 0);
             EXPECT_EQ(g.Layer(5)->GetOpacity(), 256);
             EXPECT_TRUE(g.Layer(5)->IsVisible());
         }},
        {"colourlayer 8, 0x102030, 7, 25, 500, 0, 100",
         [](Game& g) {
             EXPECT_EQ(g.Layer(8)->Track(kSsTrackTransition).Active(), 0);
             // The 100 ms delay is dropped while skipping; in the normal run above the same
             // argument leaves 5 frames to count.
             EXPECT_EQ(g.Layer(8)->Track(kSsTrackTransition).Delay(), 0);
             EXPECT_EQ(g.Var(99), 1);  // the wait ends at its first poll
         }},
        {"layerprop 3, 4, 3\n charshowwait 0, \"PIC\", 0, 6, 1000, 0",
         [](Game& g) {
             EXPECT_TRUE(g.Layer(3)->IsVisible());
             EXPECT_EQ(g.Layer(3)->Track(kSsTrackTransition).Active(), 0);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"weather 1, 4, 3, 9, 0, 1, 0, 0, 1280, 720\n weatherupdate 0, 800",
         [](Game& g) {
             EXPECT_EQ(g.Layer(320)->Track(kSsTrackTransition).Active(), 0);  // the fade ran to its end
             EXPECT_FALSE(g.Layer(320)->IsVisible());
         }},
    };
    for (const auto& [line, check] : rows) {
        SCOPED_TRACE(line);
        Game g;
        g.Pattern("PIC", 40, 30, 9, {200, 100});
        g.Pattern("SYSWEATHER", 480, 600, 3);
        g.Script(std::string(line) + "\n eval var[99] = 1\n waitnoskip 100000000\n");
        // Skip mode is set before the first frame, so the commands already start under it. Two
        // frames are run because a command that waits is released at its next poll.
        g.m.host.skipBits = kSsSkipMode;
        g.Frames(2);
        check(g);
    }
}

TEST(LayerOpcodes, SceneActionsWhileSkippingStartNothing) {
    for (const char* line : {"sceneaction 3, 1, 2", "sceneactionhidden 3, 1, 2, 3"}) {
        SCOPED_TRACE(line);
        Game g;
        g.Script(std::string(line) + "\n eval var[99] = 1\n waitnoskip 100000000\n");
        g.m.host.skipBits = kSsSkipMode;
        g.Frame();
        // One frame is enough, so the command neither captured a screen to show nor entered its
        // wait.
        EXPECT_EQ(g.Var(99), 1);
        EXPECT_FALSE(g.Layer(1023)->IsVisible());
    }
}

TEST(LayerOpcodes, AnActionTakesAtMostThirtyTwoParametersAndTheRestStayUnread) {
    std::string line = "layeraction 5, 3, 0, 0";
    // Forty parameters, eight more than an action takes. Reaching the marker below shows that the
    // script still resumes at the next command, with the surplus passed over and not taken for
    // commands.
    for (int i = 1; i <= 40; ++i) line += ", " + std::to_string(i);
    Game g;
    g.Script(line + "\n eval var[99] = 1\n waitnoskip 100000000\n");
    g.Frame();
    EXPECT_EQ(g.Var(99), 1);
    EXPECT_TRUE(g.Layer(5)->IsVisible());
}

}  // namespace
