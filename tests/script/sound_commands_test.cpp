// The movie commands (no such movie) and sound commands whose channel
// lies outside their kind's records: each goes on in the same frame without
// effect; the movie commands close the menu bar at once first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec_fixture.h"
#include "gsfake/fake.h"
#include "message/menu_bar.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

TEST(SoundCommands, AMovieThatCannotOpenGoesOnInTheSameFrame) {
    gsfake::Fake fake;
    fx::Machine m;
    fx::Image img;
    img.Args(495, {fx::Text("op.mpg"), fx::Int(1)});
    img.Op(201, {1, 5, 1, 7});
    img.Args(496, {fx::Text("op.mpg"), fx::Text("op_sound"), fx::Int(0)});
    img.Op(201, {1, 6, 1, 8});
    img.Op(9);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    bar->Open();
    m.Frames(1);
    EXPECT_EQ(m.Int(5), 7);
    EXPECT_EQ(m.Int(6), 8);
    EXPECT_EQ(m.host.movieClick, 0);     // the last movie's click flag
    EXPECT_EQ(bar->GetOpenState(), -1);  // closed at once, with the flag
    CSsMenuBar::DeleteInstance();
    // The movie's sound is not started without its movie.
    EXPECT_EQ(m.host.GetSoundCtrl()->FindChannel(0, 1)->name[0], 0);
}

TEST(SoundCommands, ChannelsOutsideTheRecordsDoNothing) {
    gsfake::Fake fake;
    fx::Machine m;
    fx::Image img;
    img.Args(465, {fx::Int(2), fx::Text("m01")});   // music 0-1
    img.Args(473, {fx::Int(4), fx::Text("s01")});   // streamed effects 0-3
    img.Args(479, {fx::Int(32), fx::Text("s01")});  // effects 0-31
    img.Args(485, {fx::Int(-1), fx::Text("v01")});  // voices 0-39
    img.Args(662, {fx::Int(4), fx::Text("v01")});   // streamed voices 0-3
    img.Args(491, {fx::Int(99), fx::Text("s01"), fx::Int(0), fx::Int(0), fx::Int(1)});
    img.Op(492, {1000});
    img.Op(494, {-5});
    img.Op(467, {7, 1, 0x10000000, 1024, 100});
    img.Op(466, {9});
    img.Op(478, {400, 10});
    img.Op(201, {1, 5, 1, 7});
    img.Op(9);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(5), 7);
    EXPECT_EQ(m.Int(10), 0);
    EXPECT_TRUE(m.host.Reports().empty());
    const SsSoundChannel* records = m.host.GetSoundCtrl()->Records();
    for (int i = 0; i < kSsSoundChannels; ++i) {
        EXPECT_EQ(records[i].name[0], 0) << i;
        EXPECT_EQ(records[i].flags, 0) << i;
    }
}

// The sound commands decode every argument in order: a block that gives the
// wrong kind of value is passed and the next one is still read, and after a
// block that fails to evaluate every later value is the cleared one (0 or
// the empty text), never the command's own default (music loops by default).
TEST(SoundCommands, AFailedArgumentLeavesTheLaterOnesDecodedOrCleared) {
    const fx::Arg failing({SsToken{4096, 20}});  // an operator without operands
    const struct {
        const char* name;
        int opcode, kind, channel;
        std::vector<fx::Arg> args;
        const char* sound;  // the record's name after the command
        int playMode, pan;
    } cases[] = {
        // clang-format off
        {"music, its group from a failing block", 465, SS_SOUND_BGM, 0,
         {fx::Int(0), fx::Text("m01"), failing, fx::Int(5), fx::Int(1), fx::Int(0)}, "m01", 0, 0},
        {"music, its group given", 465, SS_SOUND_BGM, 0,
         {fx::Int(0), fx::Text("m01"), fx::Int(0), fx::Int(5), fx::Int(0), fx::Int(0)}, "m01", 0, 5},
        {"music without its group", 465, SS_SOUND_BGM, 1, {fx::Int(1), fx::Text("m02")}, "m02", 1, 0},
        {"an effect whose channel is text", 479, SS_SOUND_SE, 0,
         {fx::Text("x"), fx::Text("s01"), fx::Int(0), fx::Int(7), fx::Int(0), fx::Int(0)}, "s01", 0, 7},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gsfake::Fake fake;
        fx::Machine m;
        fx::Image img;
        img.Args(c.opcode, c.args);
        img.Op(201, {1, 5, 1, 7});
        img.Op(9);
        ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
        ASSERT_EQ(m.Ctx().Load("main"), 1);
        m.Frames(1);
        EXPECT_EQ(m.Int(5), 7);  // and the script went on
        const SsSoundChannel* record = m.host.GetSoundCtrl()->FindChannel(c.channel, c.kind);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, c.sound);
        EXPECT_EQ(record->playMode & 1, c.playMode);
        EXPECT_EQ(record->pan, c.pan);
    }
}

}  // namespace
