// The speaker's face in a running game: the face commands (436 the picture,
// 437 the switch) against the window shown or hidden and per-save integer
// 93, the restore of command 435, and the face picture's hold on surface
// slot 32 of the cache.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/message.h"
#include "message/message_fixture.h"
#include "script/host_fixture.h"

namespace {

// Plays short script images in a hosted game and compares the speaker's face with what each case
// expects. StartWith writes the font files, starts the image and gives the surface cache a loader
// that paints pictures from kPictures instead of reading files. The table test turns each row's
// commands into an image, prepares window, page and integer 93, then ticks until the script raises
// variable 1. The slot test leaves the script idle and calls the message window directly,
// following the reference counts of the entries that pass through slot 32.
enum : int { kRestore = 435, kFacePicture = 436, kFaceSwitch = 437, kWindow = 432 };

struct FacePicture {
    int width, height;
    bool anchored;
    // Stays (0, 0) for a picture without an anchor, so a test can compare the layer's position
    // with it in both cases.
    POINT anchor;
};

// The pictures the cache can load; any other name cannot be loaded.
const std::map<std::string, FacePicture> kPictures = {
    {"FACEA", {100, 80, true, {150, 510}}},
    {"FACEB", {120, 90, false, {0, 0}}},
    {"FACEOFF", {40, 40, true, {-60, 900}}},
};

class FaceGame : public fx::HostGame {
protected:
    void StartWith(const fx::Image& entry) {
        const std::vector<uint8_t>& font = gstest::SyntheticFont();
        for (const char* name : {"ZIZA1.dat", "ZIZA2.dat"})
            std::ofstream(gsfake::TempRoot() + "/program/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
        Start(entry);
        CSsSurfaceManager::GetInstance()->SetLoader([](CGsSurface* s, const char* name, int) {
            auto it = kPictures.find(name);
            // An unknown name and a failed Create both report 0, the failed load that the NOSUCH
            // case needs.
            if (it == kPictures.end() || !s->Create(it->second.width, it->second.height, 32)) return 0;
            s->FillRect(nullptr, 0xFF3060A0u);
            if (it->second.anchored) s->SetAnchor1(3, &it->second.anchor);
            return 1;
        });
    }
    CSsMessage& Window() { return *host->GetMessage(); }
    CSsBaseLayer& Face() { return *Window().faceLayer; }
    static int Width(const CSsBaseLayer& l) { return int(l.GetRect().right - l.GetRect().left); }
    static int Height(const CSsBaseLayer& l) { return int(l.GetRect().bottom - l.GetRect().top); }
    CSsSurfaceData* Slot32() { return CSsLayerManager::GetInstance()->GetSlotEntry(32); }
    int UsedGlyphs() {
        int n = 0;
        for (const SsGlyphSlot& s : Window().slots) n += s.used;
        return n;
    }
};

struct Command {
    int opcode;
    // Command 432 takes it too, as its first argument, with 0 as the second.
    int value;         // 437, 435: the integer
    const char* name;  // 436: the picture
};

struct FaceCase {
    const char* what;
    bool windowShown;
    int face93;  // per-save integer 93 before
    bool faceShownBefore;
    std::vector<Command> commands;
    // faceShown is the window's own flag and faceVisible what the layer reports: 437 (1) under a
    // hidden window gives 1 and 0.
    int faceShown, faceVisible, face93After;
    // Left at -1 in the rows where a 435 or 432 follows the first command.
    int pageKept;  // 1 kept, 0 cleared, -1 not asked
};

// The rows for 437 (-1) and 437 (0) end with the same flag, visibility and 93, so only pageKept
// tells them apart. In the row with 93 at 2, the nonzero value keeps 436 from showing the face,
// while at 0 the same command shows it and stores 1.
const FaceCase kCases[] = {
    {"437 (1) shows the face", true, 0, false, {{kFaceSwitch, 1, ""}}, 1, 1, 1, 1},
    {"437 (1) with the window hidden only sets the flag", false, 0, false, {{kFaceSwitch, 1, ""}}, 1, 0, 1, 1},
    {"437 (2) hides the face and stores 2", true, 1, true, {{kFaceSwitch, 2, ""}}, 0, 0, 2, 1},
    {"437 (2), then 435 shows the face again", true, 1, true, {{kFaceSwitch, 2, ""}, {kRestore, 0, ""}}, 1, 1, 2, -1},
    {"437 (-1) hides the face, keeps the page and stores 0", true, 1, true, {{kFaceSwitch, -1, ""}}, 0, 0, 0, 1},
    {"437 (0) hides the face and clears the page", true, 1, true, {{kFaceSwitch, 0, ""}}, 0, 0, 0, 0},
    {"436 with the window shown shows the face", true, 0, false, {{kFacePicture, 0, "FACEA"}}, 1, 1, 1, 1},
    {"436 with the window hidden sets the flag and 93", false, 0, false, {{kFacePicture, 0, "FACEA"}}, 1, 0, 1, 1},
    {"436 with the window hidden, then the window shows the face",
     false,
     0,
     false,
     {{kFacePicture, 0, "FACEA"}, {kWindow, 1, ""}},
     1,
     1,
     1,
     -1},
    {"436 with 93 set only replaces the picture", true, 2, false, {{kFacePicture, 0, "FACEA"}}, 0, 0, 2, 1},
    {"436 of a missing picture changes nothing", true, 0, false, {{kFacePicture, 0, "NOSUCH"}}, 0, 0, 0, 1},
    {"436 of an empty name changes nothing", true, 1, true, {{kFacePicture, 0, ""}}, 1, 1, 1, 1},
};

TEST_F(FaceGame, FaceCommandsAgainstTheWindowAndInteger93) {
    for (const FaceCase& c : kCases) {
        SCOPED_TRACE(c.what);
        fx::Image img;
        for (const Command& cmd : c.commands) {
            if (cmd.opcode == kFacePicture)
                img.Op(kFacePicture, {}, {cmd.name});
            else if (cmd.opcode == kWindow)
                img.Op(kWindow, {cmd.value, 0});
            else
                img.Op(cmd.opcode, {cmd.value});
        }
        // Set after the commands, so variable 1 reading 1 means the script got past them.
        fx::SetVar(img, 1, 1);
        img.Op(9);
        StartWith(img);
        if (c.windowShown) Window().Show(0);
        // A finished page must hold glyphs before the commands run; without them a cleared page
        // could not be told from one that was never filled.
        Window().SetMessage("一二三", "", 0, 0, 0);
        ASSERT_EQ(Window().BeginPage(), 1);
        Window().FinishText();
        ASSERT_GT(UsedGlyphs(), 0);
        host->SetIntVar(SS_BANK_INT, 93, c.face93);
        if (c.faceShownBefore) Window().ShowFace(1);
        // Gives up after 60 ticks, so a stalled script fails the assertion below instead of
        // looping forever.
        for (int i = 0; i < 60 && Int(1) == 0; ++i) Tick();
        ASSERT_EQ(Int(1), 1);
        EXPECT_EQ(Window().faceShown, c.faceShown);
        EXPECT_EQ(Face().IsVisible(), c.faceVisible);
        EXPECT_EQ(Int(93), c.face93After);
        if (c.pageKept >= 0) {
            EXPECT_EQ(UsedGlyphs() > 0, c.pageKept == 1);
        }
    }
}

TEST_F(FaceGame, TheFacePictureHoldsSlot32WithOneReference) {
    fx::Image idle;
    idle.Op(9);
    StartWith(idle);
    CSsMessage& window = Window();

    // Placed where the first anchor says (off the screen too), else at (0, 0),
    // sized to the picture.
    for (const char* name : {"FACEOFF", "FACEB", "FACEA"}) {
        SCOPED_TRACE(name);
        const FacePicture& p = kPictures.at(name);
        ASSERT_EQ(window.SetFaceImage(name), 1);
        EXPECT_EQ(Face().GetX(), p.anchor.x);
        EXPECT_EQ(Face().GetY(), p.anchor.y);
        EXPECT_EQ(Width(Face()), p.width);
        EXPECT_EQ(Height(Face()), p.height);
        EXPECT_EQ(Face().GetSurfaceSlot(), 32);
    }
    // FACEA came last in the loop, so it is the picture in the slot here.
    CSsSurfaceData* first = Slot32();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "FACEA");
    EXPECT_EQ(first->references, 1);
    EXPECT_EQ(Face().GetSurface(), &first->surface);

    // The same name again keeps the one reference; a second picture lets go
    // of the first exactly once.
    ASSERT_EQ(window.SetFaceImage("FACEA"), 1);
    EXPECT_EQ(first->references, 1);
    ASSERT_EQ(window.SetFaceImage("FACEB"), 1);
    // The first entry is read again below after leaving the slot, which relies on the cache
    // keeping an entry whose count has dropped to 0.
    CSsSurfaceData* second = Slot32();
    ASSERT_NE(second, first);
    EXPECT_EQ(first->references, 0);
    EXPECT_EQ(second->references, 1);

    // A name that cannot be loaded keeps the picture drawn and its reference.
    window.ShowFace(1);
    // With the flag and 93 both at 1, a failed load that hid the face or reset the integer would
    // show.
    host->SetIntVar(SS_BANK_INT, 93, 1);
    for (const char* name : {"NOSUCH", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(window.SetFaceImage(name), 0);
        EXPECT_EQ(Slot32(), second);
        EXPECT_EQ(second->references, 1);
        EXPECT_EQ(Face().GetSurface(), &second->surface);
        EXPECT_EQ(Width(Face()), 120);
        EXPECT_EQ(window.faceShown, 1);
        EXPECT_EQ(Int(93), 1);
    }

    // An empty slot gets an entry of its own when the face layer is bound.
    CSsLayerManager::GetInstance()->ReleaseSlot(32);
    // Releasing through the layer manager also drops the one reference the face picture held, from
    // 1 to 0.
    EXPECT_EQ(second->references, 0);
    EXPECT_EQ(window.BindFaceLayer(), 1);
    ASSERT_NE(Slot32(), nullptr);
    EXPECT_TRUE(Slot32()->name.empty());
    EXPECT_EQ(Face().GetSurface(), &Slot32()->surface);
}

}  // namespace
