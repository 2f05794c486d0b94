// The game-state save and load of a started host: a saved story comes back
// (variables, layers, slots, the script position, going on through
// "SYSLOAD"), the largest save loads, damaged and missing slots and saves
// that cannot be continued (their script, their position or the script a
// load goes on in missing) report and leave play and its waits going, layer 1022 shows the screen
// of before the load, saves under the main lock store the state of the first
// lock, failed writes keep the old file and mark nothing, the survey finds
// the newest slot, and a snapshot restores once.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "asm_fixture.h"
#include "data/local_data_body.h"
#include "data/slot_writer.h"
#include "gsfake/fake_dialogs.h"
#include "layers/base_layer.h"
#include "message/history.h"
#include "message/message.h"
#include "sound/script_sound.h"
#include "sound/sound.h"
#include "win32/crt.h"

namespace {

namespace fs = std::filesystem;
using fx::HostGame;

fs::path SaveFolder() { return fs::path(gsfake::TempRoot()) / "program" / "SAVE"; }

// The story: per-save integer 7 = 42, then a long wait, then 8 = 7 and
// another wait.
const char* const kStory = R"(
    fill 1, 7, 1, 42
    waitnoskip 1000000
    fill 1, 8, 1, 7
    waitnoskip 1000000
)";
// The scripts a load goes on in: mark that they ran, then return.
const char* const kSysLoad = R"(
    fill 1, 9, 1, 1
    moveret
)";
const char* const kSysTempLoad = R"(
    fill 1, 9, 1, 2
    moveret
)";
// The title a failed load goes back to.
const char* const kSysRetTitle = R"(
    fill 1, 9, 1, 3
    waitnoskip 1000000
    waitnoskip 1000000
)";

// The current level of a block 1: its script file and its position index.
void DamageLevel(uint8_t* levels, const char* file, int32_t position) {
    const uint8_t* at = levels + 16 * 1088;
    const uint32_t index = uint32_t(at[0]) | uint32_t(at[1]) << 8;
    uint8_t* record = levels + index * 1088;
    if (file) {
        std::memset(record, 0, 64);
        std::strcpy(reinterpret_cast<char*>(record), file);
    }
    if (position != INT32_MIN) std::memcpy(record + 196, &position, 4);
}

class SaveLoad : public HostGame {
protected:
    // The story, the title, and (unless left out) the scripts a load goes
    // on in.
    void StartStory(bool withContinuations = true) {
        std::vector<std::pair<std::string, fx::Bytes>> scripts = {{"SysEntry", asmtest::Assemble(kStory)},
                                                                  {"SysRetTitle", asmtest::Assemble(kSysRetTitle)}};
        if (withContinuations) {
            scripts.push_back({"SYSLOAD", asmtest::Assemble(kSysLoad)});
            scripts.push_back({"SYSTEMPLOAD", asmtest::Assemble(kSysTempLoad)});
        }
        ASSERT_TRUE(fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", scripts));
        Boot();
        ASSERT_EQ(host->Start(), 1);
        Ticks(2);  // at the first wait
        ASSERT_EQ(Int(7), 42);
    }
    CSsBaseLayer* Layer(int n) { return CSsLayerManager::GetInstance()->GetLayer(n); }
    bool Reported(const std::string& text) const {
        for (const std::string& r : host->Reports())
            if (r == text) return true;
        return false;
    }
};

TEST_F(SaveLoad, ASavedStoryComesBackAndGoesOnFromItsPosition) {
    StartStory();
    host->SetIntVar(SS_BANK_INT, 7, 43);  // a restart from the top would set 42
    host->SetIntVar(SS_BANK_INT, 105, 1234);
    host->SetStringVarText(3, "保存した");
    Story().SetDisplayName("第二章");
    Layer(40)->SetPosition(100, 50);
    Layer(40)->SetVisible(1);
    SsAnimSlot& anim = host->animSlots[3];
    std::strcpy(anim.name, "BLINK");
    anim.sourceSlot = 30;
    anim.targetSlot = 31;
    anim.frameWidth = 20;
    anim.frameHeight = 10;
    anim.period = 6;
    SsAnimSlot& bad = host->animSlots[4];  // a surface slot outside 0-84
    std::strcpy(bad.name, "BAD");
    bad.sourceSlot = 85;
    bad.frameWidth = bad.frameHeight = 4;
    std::strcpy(host->charSlots[2].name, "CH001");
    host->charSlots[2].shown = 1;
    host->pageAnimSlot = 3;
    // The window's page: block 0x40 of the save.
    CSsMessage* message = host->GetMessage();
    ASSERT_NE(message, nullptr);
    const int32_t page[] = {1, 1, 4};
    std::vector<char> block(reinterpret_cast<const char*>(page), reinterpret_cast<const char*>(page) + 12);
    block.insert(block.end(), {'a', 'b', 'c', '\0'});
    ASSERT_EQ(message->LoadState(block.data(), int(block.size())), 1);
    ASSERT_EQ(host->SaveSlot(5, 0), 1);
    ASSERT_TRUE(fs::exists(SaveFolder() / "data005.sav"));

    // What the slot lists read: caption, save-time value, thumbnail.
    CSsLocalDataBody info;
    ASSERT_EQ(CSsConfigManager::GetInstance()->LoadLocalDataInfo(5, &info), 1);
    EXPECT_STREQ(info.GetCaption(), "第二章");
    EXPECT_EQ(info.GetWord(CSsLocalDataBody::kWordSaveTime), 1234);
    EXPECT_GE(info.GetWord(CSsLocalDataBody::kWordYear), 2000);
    EXPECT_EQ(info.GetThumbnailSize(), 45494);
    EXPECT_EQ(info.GetFlags(), 0xFFu & ~uint32_t(kSsBlockHistory));

    // The play moves on.
    host->SetIntVar(SS_BANK_INT, 7, 1);
    host->SetStringVarText(3, "後");
    Story().SetDisplayName("別");
    Layer(40)->SetPosition(7, 7);
    host->animSlots[3] = SsAnimSlot{};
    host->pageAnimSlot = 9;
    const int32_t empty[] = {0, 0, 0};
    ASSERT_EQ(message->LoadState(empty, 12), 1);

    ASSERT_EQ(host->LoadSlot(5), 1);
    EXPECT_EQ(Int(7), 43);
    EXPECT_EQ(Str(3), "保存した");
    EXPECT_EQ(Layer(40)->GetX(), 100);
    EXPECT_STREQ(host->animSlots[3].name, "BLINK");
    EXPECT_EQ(host->animSlots[3].period, 6);
    EXPECT_STREQ(host->animSlots[4].name, "");  // cleared
    EXPECT_EQ(host->pageAnimSlot, 3);
    ASSERT_EQ(message->StateSize(), 16);  // the page came back whole
    std::vector<char> again(16);
    ASSERT_EQ(message->SaveState(again.data(), 16), 1);
    EXPECT_EQ(again, block);
    EXPECT_STREQ(host->charSlots[2].name, "");  // cleared after a file load
    EXPECT_TRUE(Story().IsCurrentFile("SYSLOAD"));
    EXPECT_EQ(Story().GetLevelIndex(), 1);

    // "SYSLOAD" runs and returns to the saved position: after the wait that
    // held (not from the top, which would set 42), on to the next wait.
    Ticks(2);
    EXPECT_EQ(Int(9), 1);
    EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));
    EXPECT_EQ(Story().GetLevelIndex(), 0);
    EXPECT_EQ(Int(7), 43);
    EXPECT_EQ(Int(8), 7);
    EXPECT_EQ(Story().GetWaitState(), 689);
    std::string name;
    Story().GetDisplayName(&name);
    EXPECT_EQ(name, "第二章");
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// The largest save there is -- every block, a history and a page of the
// longest text -- is no larger than a slot may say it is, and loads.
TEST_F(SaveLoad, TheLargestSaveLoads) {
    StartStory();
    CSsMessage* message = host->GetMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_NE(message->history, nullptr);
    message->history->Add(SsVoiceRecord{}, "前のページ");
    const std::string text(CSsMessage::kMaxPageTextBytes, 'x');
    const int32_t page[] = {1, 1, int32_t(text.size() + 1)};
    std::vector<char> block(reinterpret_cast<const char*>(page), reinterpret_cast<const char*>(page) + 12);
    block.insert(block.end(), text.begin(), text.end());
    block.push_back('\0');
    ASSERT_EQ(message->LoadState(block.data(), int(block.size())), 1);
    ASSERT_EQ(message->StateSize(), kSsBlockMessageMaxSize);
    ASSERT_EQ(host->SaveSlot(5, 0), 1);

    SsFileHeader header;
    CSsLocalDataBody info;
    std::ifstream in(SaveFolder() / "data005.sav", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(SsLocalData::ParseInfo(file.data(), file.size(), file.size(), &info, &header, true), 1);
    EXPECT_EQ(info.GetFlags(), 0xFFu);
    EXPECT_EQ(header.rawSize, kSsBodyMaxRawSize);

    const int32_t empty[] = {0, 0, 0};
    ASSERT_EQ(message->LoadState(empty, 12), 1);
    ASSERT_EQ(host->LoadSlot(5), 1);
    std::vector<char> again(block.size());
    ASSERT_EQ(message->StateSize(), kSsBlockMessageMaxSize);
    ASSERT_EQ(message->SaveState(again.data(), int(again.size())), 1);
    EXPECT_EQ(again, block);
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// A damaged or missing slot is reported before anything is reset: the play
// goes on as it was.
TEST_F(SaveLoad, ADamagedSlotReportsAndPlayGoesOn) {
    StartStory();
    ASSERT_EQ(host->SaveSlot(6, 0), 1);
    std::vector<uint8_t> file;
    {
        std::ifstream in(SaveFolder() / "data006.sav", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    file[44] ^= 1;  // the raw size off
    {
        std::ofstream out(SaveFolder() / "data006.sav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    host->SetIntVar(SS_BANK_INT, 7, 5);
    Layer(40)->SetPosition(33, 0);
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    EXPECT_EQ(host->LoadSlot(6), 0);
    EXPECT_EQ(host->LoadSlot(60), 0);
    // Named as the save screens number them (slot 6 is their "007").
    EXPECT_TRUE(Reported("データロードに失敗しました : 007"));
    EXPECT_TRUE(Reported("データロードに失敗しました : 061"));
    EXPECT_EQ(Int(7), 5);
    EXPECT_EQ(Layer(40)->GetX(), 33);
    EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));
}

// A save over a slot whose file the list refuses (damaged) puts that file
// aside first, as the system files are, and tells the player the name it is
// kept as: ".bak", then ".bak.1"; a good file or an empty slot is simply
// written.
TEST_F(SaveLoad, ASaveOverADamagedSlotPutsTheDamagedFileAside) {
    StartStory();
    const fs::path file = SaveFolder() / "data004.sav";
    const std::vector<uint8_t> damaged = {'Z', 'I', 'Z', 'A', 1, 2, 3};
    auto damage = [&] {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    };
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* what;
        bool inFlight;
        const char* keptAs;
    } cases[] = {{"at once", false, "data004.sav.bak"}, {"in flight", true, "data004.sav.bak.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        damage();
        EXPECT_TRUE(CSsConfigManager::GetInstance()->SlotDamaged(4));
        gsfake::ExpectMessageBox(IDOK);
        const size_t boxes = gsfake::MessageBoxLog().size();
        testing::internal::CaptureStderr();
        if (c.inFlight) {
            ASSERT_EQ(host->StartSave(4, 0, 0), 1);
            host->DeliverSaves(true);
        } else {
            ASSERT_EQ(host->SaveSlot(4, 0), 1);
        }
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(gsfake::MessageBoxLog().size(), boxes + 1);
        const std::string text = gsfake::MessageBoxLog().back().text;
        EXPECT_NE(text.find("セーブデータ 005 が読めませんでした。"), std::string::npos) << text;
        EXPECT_NE(text.find(c.keptAs), std::string::npos) << text;
        EXPECT_EQ(slurp(SaveFolder() / c.keptAs), damaged);
        EXPECT_FALSE(CSsConfigManager::GetInstance()->SlotDamaged(4));
        CSsLocalDataBody body;
        EXPECT_EQ(CSsConfigManager::GetInstance()->LoadLocalData(&body, 4), 1);
    }
    // A good file is written over without a word.
    ASSERT_EQ(host->SaveSlot(4, 0), 1);
    ASSERT_EQ(host->SaveSlot(8, 0), 1);
    EXPECT_FALSE(fs::exists(SaveFolder() / "data004.sav.bak.2"));
    EXPECT_FALSE(fs::exists(SaveFolder() / "data008.sav.bak"));
}

// A save (or snapshot) whose script position cannot be continued -- its
// script is not in the packs, as in a save of another game, or its position
// is none of that script's -- is reported before anything is reset: the play
// goes on as it was.
TEST_F(SaveLoad, ALoadThatCannotGoOnIsReportedBeforeTheReset) {
    StartStory();
    Layer(40)->SetPosition(12, 0);
    ASSERT_EQ(host->SaveSlot(5, 0), 1);
    host->SetIntVar(SS_BANK_INT, 7, 5);  // the save says 42
    Layer(40)->SetPosition(33, 0);
    const int offset = Story().GetCodeOffset();

    const char* const kNoScript = "ロード時にスクリプトファイルが開けませんでした : OTHERGAME";
    const char* const kNoPosition = "ロード時にバイナリのオフセット取得に失敗しました";
    // A name of bytes that are no text is reported with those bytes written
    // out, the characters among them as they stand.
    const std::string kAllFF(63, '\xFF');
    const std::string kNoScriptFF = "ロード時にスクリプトファイルが開けませんでした : {\\xFF x 63}";
    const std::string kNoScriptMixed = "ロード時にスクリプトファイルが開けませんでした : 章\\x01A\\xFF\\xFFB\\x85";
    const struct {
        const char* name;
        const char* file;
        int32_t position;
        const char* report;
    } damages[] = {
        {"a script of another game", "OTHERGAME", INT32_MIN, kNoScript},
        {"a name of 0xFF bytes", kAllFF.c_str(), INT32_MIN, kNoScriptFF.c_str()},
        {"a name of text and other bytes",
         "章\x01"
         "A\xFF\xFF"
         "B\x85",
         INT32_MIN, kNoScriptMixed.c_str()},
        {"a position past the script", nullptr, 1000000, kNoPosition},
        {"a negative position", nullptr, -1, kNoPosition},
    };
    enum Restore { kFile, kSnapshot, kSnapshot2 };
    for (const auto& d : damages) {
        for (Restore restore : {kFile, kSnapshot, kSnapshot2}) {
            SCOPED_TRACE(std::string(d.name) + " restore " + std::to_string(restore));
            CSsLocalDataBody body;
            int result = 1;
            gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
            if (restore == kFile) {
                ASSERT_EQ(CSsConfigManager::GetInstance()->LoadLocalData(&body, 5), 1);
                DamageLevel(body.GetBlock(0)->data.get(), d.file, d.position);
                ASSERT_EQ(CSsConfigManager::GetInstance()->SaveLocalData(&body, 6), 1);
                result = host->LoadSlot(6);
            } else {
                const int x = Layer(40)->GetX();
                Layer(40)->SetPosition(12, 0);
                ASSERT_EQ(host->TakeSnapshot(&body), 1);
                Layer(40)->SetPosition(x, 0);
                DamageLevel(body.GetBlock(0)->data.get(), d.file, d.position);
                if (restore == kSnapshot) {
                    result = host->RestoreSnapshot(&body);
                } else {
                    body.SetFlags(body.GetFlags() >> 16 << 24);
                    result = host->RestoreSnapshot2(&body);
                }
            }
            EXPECT_EQ(result, 0);
            ASSERT_FALSE(host->Reports().empty());
            EXPECT_EQ(host->Reports().back(), d.report);
            EXPECT_EQ(Int(7), 5);
            EXPECT_EQ(Layer(40)->GetX(), 33);
            EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));
            EXPECT_EQ(Story().GetCodeOffset(), offset);
            EXPECT_EQ(Story().GetWaitState(), 689);
            EXPECT_EQ(Story().GetRunFlag(), 0);  // the timed wait goes on
        }
    }
    Ticks(3);
    EXPECT_EQ(Int(8), 0);
}

// A game without the script a load goes on in ("SYSLOAD" after a slot,
// "SYSTEMPLOAD" after a snapshot) refuses the load before the reset: the
// play goes on as it was, its timed wait too, and nothing is lost to the
// title. A slot that cannot be read leaves the wait as well.
TEST_F(SaveLoad, ALoadWithoutItsContinuationScriptIsRefusedBeforeTheReset) {
    StartStory(false);
    const char* const kNoSysLoad = "SYSLOAD 呼び出し失敗 致命的なエラーです";
    host->SetPlayState(1);
    Layer(40)->SetPosition(12, 0);
    CSsLocalDataBody body;
    ASSERT_EQ(host->TakeSnapshot(&body), 1);
    ASSERT_EQ(host->SaveSlot(5, 0), 1);
    host->SetIntVar(SS_BANK_INT, 7, 5);
    Layer(40)->SetPosition(33, 0);
    const int offset = Story().GetCodeOffset();
    enum Restore { kFile, kSnapshot, kMissingSlot };
    for (Restore restore : {kFile, kSnapshot, kMissingSlot}) {
        SCOPED_TRACE(restore);
        gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
        const int result = restore == kFile       ? host->LoadSlot(5)
                           : restore == kSnapshot ? host->RestoreSnapshot(&body)
                                                  : host->LoadSlot(7);
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(host->Reports().empty());
        EXPECT_EQ(host->Reports().back(), restore == kMissingSlot ? "データロードに失敗しました : 008" : kNoSysLoad);
        EXPECT_EQ(Int(7), 5);
        EXPECT_EQ(Layer(40)->GetX(), 33);
        EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));
        EXPECT_EQ(Story().GetCodeOffset(), offset);
        EXPECT_EQ(Story().GetWaitState(), 689);
        EXPECT_EQ(Story().GetRunFlag(), 0);
        EXPECT_EQ(host->IsInPlay(), 1);
        Ticks(2);
        EXPECT_EQ(Int(8), 0);  // still in the first timed wait
        EXPECT_EQ(Int(9), 0);  // not at the title
    }
}

// Right after a load layer 1022 shows the screen as it was just before it
// (what the continuing script fades from), not what surface slot 48 held
// from an earlier scene change.
TEST_F(SaveLoad, RightAfterALoadLayer1022ShowsTheScreenOfBefore) {
    StartStory();
    ASSERT_EQ(host->SaveSlot(5, 0), 1);
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    CGsSurface* old = layers->GetSlotSurface(CSsLayerManager::kSlotOldScene0);
    ASSERT_NE(old, nullptr);
    constexpr uint32_t kStale = 0xFF0000FFu;
    constexpr uint32_t kShown = 0xFFFF0000u;
    // Taken at the first wait: the story can go on from there.
    CSsLocalDataBody snapshot, snapshot2;
    ASSERT_EQ(host->TakeSnapshot(&snapshot), 1);
    ASSERT_EQ(host->TakeSnapshot(&snapshot2), 1);
    snapshot2.SetFlags(snapshot2.GetFlags() >> 16 << 24);
    enum Restore { kFile, kSnapshot, kSnapshot2 };
    for (Restore restore : {kFile, kSnapshot, kSnapshot2}) {
        SCOPED_TRACE(restore);

        // An earlier scene change left its picture in slot 48; the screen
        // now shows a red square at (100, 50) over the background.
        Layer(CSsLayerManager::kLayerOldScene0)->SetVisible(0);
        ASSERT_EQ(old->Fill(0, 0, 1280, 720, kStale), 1);
        CGsSurface* square = layers->GetSlotSurface(60);
        ASSERT_NE(square, nullptr);
        ASSERT_EQ(square->Create(64, 64, 32), 1);
        ASSERT_EQ(square->Fill(0, 0, 64, 64, kShown), 1);
        ASSERT_EQ(layers->BindLayerSurfaceFit(60, 40), 1);
        Layer(40)->SetPosition(100, 50);
        Layer(40)->SetVisible(1);
        CGsSurface before;
        ASSERT_EQ(before.Create(1280, 720, 32), 1);
        {
            CSsMenuBarAutoCapture hidden(CSsMenuBar::GetInstance());
            ASSERT_EQ(layers->CaptureScreen(&before), 1);
        }
        ASSERT_EQ(before.GetPixel(120, 70, 1), kShown);

        const int result = restore == kFile       ? host->LoadSlot(5)
                           : restore == kSnapshot ? host->RestoreSnapshot(&snapshot)
                                                  : host->RestoreSnapshot2(&snapshot2);
        ASSERT_EQ(result, 1);
        EXPECT_TRUE(Layer(CSsLayerManager::kLayerOldScene0)->IsVisible());
        for (POINT p : {POINT{120, 70}, POINT{100, 50}, POINT{163, 113}, POINT{0, 0}, POINT{640, 400}}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(old->GetPixel(p.x, p.y, 1), before.GetPixel(p.x, p.y, 1));
            EXPECT_NE(old->GetPixel(p.x, p.y, 1), kStale);
        }
        Ticks(2);  // the continuing script returns to the story
    }
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// Under the main lock a save writes the state of the first lock with the
// time and caption of now.
TEST_F(SaveLoad, ASaveUnderTheLockStoresTheStateBeforeIt) {
    StartStory();
    host->SetPlayState(1);
    host->SetIntVar(SS_BANK_INT, 7, 50);
    Story().SetDisplayName("選択の前");
    host->Lock();  // the first lock captures body 0
    host->SetIntVar(SS_BANK_INT, 7, 51);
    Story().SetDisplayName("選択中");
    ASSERT_EQ(host->SaveSlot(5, 0), 1);
    Ticks(1);  // a frame under the lock keeps the body
    ASSERT_GT(host->GetSaveBody(0)->GetBlockCount(), 0);
    ASSERT_EQ(host->SaveSlot(6, 0), 1);
    host->Unlock();

    for (int slot : {5, 6}) {
        CSsLocalDataBody saved;
        ASSERT_EQ(CSsConfigManager::GetInstance()->LoadLocalData(&saved, slot), 1);
        EXPECT_STREQ(saved.GetCaption(), "選択中");
        EXPECT_GE(saved.GetWord(CSsLocalDataBody::kWordYear), 2000);
    }

    // Once the lock is free the next frame lets the body go; a new first lock
    // captures the game of its own time.
    Ticks(1);
    EXPECT_EQ(host->GetSaveBody(0)->GetBlockCount(), 0);
    host->SetIntVar(SS_BANK_INT, 7, 60);
    host->Lock();
    host->SetIntVar(SS_BANK_INT, 7, 61);
    ASSERT_EQ(host->SaveSlot(7, 0), 1);
    host->Unlock();

    ASSERT_EQ(host->LoadSlot(6), 1);
    EXPECT_EQ(Int(7), 50);
    ASSERT_EQ(host->LoadSlot(7), 1);
    EXPECT_EQ(Int(7), 60);

    // A lock taken outside play captures nothing: a save under it writes the
    // game of now, never an empty body or an older lock's state.
    host->ReleaseFreeLockBody();
    ASSERT_EQ(host->GetSaveBody(0)->GetBlockCount(), 0);
    host->SetPlayState(0);
    host->Lock();
    host->SetPlayState(1);
    host->SetIntVar(SS_BANK_INT, 7, 70);
    ASSERT_EQ(host->SaveSlot(8, 0), 1);
    host->Unlock();
    host->SetIntVar(SS_BANK_INT, 7, 0);
    ASSERT_EQ(host->LoadSlot(8), 1);
    EXPECT_EQ(Int(7), 70);
}

// A slot saved twice, one save right after the other, then loaded at once:
// the load gives the second save's state (the quick save, a file save of
// the story and the return point), whether the saves were written at once
// or are still in flight when the load asks for the slot.
TEST_F(SaveLoad, ALoadRightAfterASaveOfTheSameSlotGivesTheNewState) {
    StartStory();
    const int slots[] = {100, 5, 101};
    for (bool inFlight : {false, true}) {
        SCOPED_TRACE(inFlight ? "in flight" : "written at once");
        const int base = inFlight ? 10 : 0;
        for (int slot : slots) {
            for (int value : {slot + base, slot + base + 1}) {
                host->SetIntVar(SS_BANK_INT, 7, value);
                Layer(40)->SetPosition(value, 0);
                ASSERT_EQ(inFlight ? host->StartSave(slot, 0, 0) : host->SaveSlot(slot, 0), 1);
            }
        }
        // The slot saved last first: its writes are the last in the queue.
        for (int slot : {101, 5, 100}) {
            SCOPED_TRACE(slot);
            host->SetIntVar(SS_BANK_INT, 7, 0);
            Layer(40)->SetPosition(0, 0);
            ASSERT_EQ(host->LoadSlot(slot), 1);
            EXPECT_EQ(Int(7), slot + base + 1);
            EXPECT_EQ(Layer(40)->GetX(), slot + base + 1);
        }
        host->DeliverSaves(true);
    }
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// The orderly quit while saves are in flight: the exit save is written, and
// every save in flight ends, whole, with what follows it (the slot present,
// the newest slot, the quick save's sound) before the game goes.
TEST_F(SaveLoad, TheQuitWritesTheExitSaveWhileOtherWritesAreInFlight) {
    StartStory();
    host->SetPlayState(1);
    const struct {
        int slot;
        uint32_t follow;
    } saves[] = {
        {100, kSsFollowPresent | kSsFollowSound}, {5, kSsFollowPresent | kSsFollowNewest}, {101, kSsFollowPresent}};
    for (const auto& save : saves) {
        host->SetIntVar(SS_BANK_INT, 7, save.slot);
        ASSERT_EQ(host->StartSave(save.slot, 0, save.follow), 1);
    }
    host->SetIntVar(SS_BANK_INT, 7, 102);
    host->SaveExitSlot();  // the quit's exit save, as the main window makes it
    EXPECT_EQ(CSsConfigManager::GetInstance()->SavesInFlight(), 0u);
    EXPECT_EQ(host->exitSavePresent, 1);
    EXPECT_EQ(host->quickSavePresent, 1);
    EXPECT_EQ(host->returnPointPresent, 1);
    EXPECT_EQ(host->newestSlot, 5);
    const SsSoundChannel* se = host->GetSoundCtrl()->FindChannel(31, SS_SOUND_SE);
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->name, "SSE001");

    for (int slot : {100, 5, 101, 102}) {
        SCOPED_TRACE(slot);
        host->SetIntVar(SS_BANK_INT, 7, 0);
        ASSERT_EQ(host->LoadSlot(slot), 1);
        EXPECT_EQ(Int(7), slot);
    }
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// The story's own exit save (set code 65, at the story's start) is written
// in flight, as the story's other saves are, with the writer slowed: the
// frame that asks for it does not wait for its packing and write, the slot
// counts as present once the write has ended (the next tick's start), and
// it loads. Outside play it writes nothing.
TEST_F(SaveLoad, TheStorysExitSaveIsWrittenInFlight) {
    StartStory();
    const fs::path file = SaveFolder() / "data102.sav";
    host->SetPlayState(0);
    host->SetSystemValue(65, 0, 0, 0, 0);
    EXPECT_EQ(CSsConfigManager::GetInstance()->SavesInFlight(), 0u);
    EXPECT_FALSE(fs::exists(file));

    host->SetPlayState(1);
    host->SetIntVar(SS_BANK_INT, 7, 65);
    Layer(40)->SetPosition(65, 0);
    CSsSlotWriter::SetPace(40);
    host->SetSystemValue(65, 0, 0, 0, 0);
    EXPECT_EQ(CSsConfigManager::GetInstance()->SavesInFlight(), 1u);
    EXPECT_EQ(host->exitSavePresent, 0);
    host->DeliverSaves(true);  // what the next tick's start does once it has ended
    CSsSlotWriter::SetPace(0);
    EXPECT_EQ(host->exitSavePresent, 1);
    EXPECT_TRUE(fs::exists(file));

    host->SetIntVar(SS_BANK_INT, 7, 0);
    Layer(40)->SetPosition(0, 0);
    ASSERT_EQ(host->LoadSlot(102), 1);
    EXPECT_EQ(Int(7), 65);
    EXPECT_EQ(Layer(40)->GetX(), 65);
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// Five saves in one frame, quick saves and slots between them, each heard
// (SSE001) once it is written: with the writer done before each save
// returns or slowed far behind, no end is told before the frame's fixed
// point (the next tick's start, where all of them are), so no save of the
// frame records the sound of an earlier one, whatever the writer's speed.
TEST_F(SaveLoad, SavesOfOneFrameHoldTheSameWhateverTheWritersSpeed) {
    StartStory();
    host->SetPlayState(1);
    const int slots[] = {100, 1, 100, 2, 100};
    const uint32_t follow = kSsFollowPresent | kSsFollowSound;
    const int paces[2] = {-1, 40};  // instant, slowed
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "instant writer" : "slowed writer");
        CSsSlotWriter::SetPace(paces[run]);
        host->GetSoundCtrl()->ClearChannel(SS_SOUND_SE, 31);
        host->quickSavePresent = 0;
        GsSrand(1);
        for (int slot : slots) {
            ASSERT_EQ(host->StartSave(slot, 1, follow), 1);
            EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(31, SS_SOUND_SE)->name, "");
            EXPECT_EQ(host->quickSavePresent, 0);
        }
        host->DeliverSaves(true);  // what the next tick's start does, once all have ended
        CSsSlotWriter::SetPace(0);
        EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(31, SS_SOUND_SE)->name, "SSE001");
        EXPECT_EQ(host->quickSavePresent, 1);
        for (const char* name : {"data100.sav", "data001.sav", "data002.sav"})
            EXPECT_TRUE(fs::exists(SaveFolder() / name)) << name;
    }
    EXPECT_TRUE(host->Reports().empty()) << host->Reports().front();
}

// A failed write keeps the old slot; the save command then marks nothing.
// A save the player asked for (a save-screen slot, the quick save) tells
// them in a message box, with the reason and the slot's Linux path, and
// that the earlier save is kept when there was one; so does the exit save,
// once a run; the game's own other saves (the return point) only go to
// stderr.
TEST_F(SaveLoad, AFailedWriteKeepsTheOldSlotAndMarksNothing) {
    StartStory();
    struct Case {
        const char* what;
        int slot;
        bool directory;  // a directory in the slot's place, else a failed rename
        bool told;
        bool inFlight;  // written in flight, with all that follows a good write
    } cases[] = {
        {"quick save", 100, false, true, false},
        {"save screen", 5, false, true, false},
        {"a directory in the slot's place", 7, true, true, false},
        {"return point", 101, false, false, false},
        {"quick save in flight", 100, false, true, true},
        {"save screen in flight", 5, false, true, true},
        {"return point in flight", 101, false, false, true},
        {"exit save", 102, false, true, false},
        {"exit save again: told once a run", 102, false, false, false},
        {"a slot that had no file", 9, false, true, false},
    };
    const uint32_t kAll = kSsFollowPresent | kSsFollowNewest | kSsFollowSound;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char name[32];
        std::snprintf(name, sizeof name, "data%03d.sav", c.slot);
        const fs::path file = SaveFolder() / name;
        std::vector<uint8_t> old;
        const bool earlier = !c.directory && c.slot != 9;
        if (c.directory) {
            fs::create_directories(file / "inside");
        } else if (earlier) {
            ASSERT_EQ(host->SaveSlot(c.slot, 0), 1);
            std::ifstream in(file, std::ios::binary);
            old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        host->quickSavePresent = 0;
        host->returnPointPresent = 0;
        host->newestSlot = -1;
        host->GetSoundCtrl()->ClearChannel(SS_SOUND_SE, 31);
        const size_t boxes = gsfake::MessageBoxLog().size();
        if (c.told) gsfake::ExpectMessageBox(IDOK);
        testing::internal::CaptureStderr();
        if (!c.directory) gsfake::FailNextFileWrite(gsfake::Step::Rename);
        if (c.inFlight) {
            EXPECT_EQ(host->StartSave(c.slot, 0, kAll), 1);
            host->DeliverSaves(true);
        } else {
            EXPECT_EQ(host->SaveSlot(c.slot, 0), 0);
        }
        testing::internal::GetCapturedStderr();
        if (c.directory) {
            EXPECT_TRUE(fs::is_directory(file / "inside"));
        } else {
            std::ifstream again(file, std::ios::binary);
            EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
                      old);
        }
        EXPECT_EQ(host->quickSavePresent, 0);
        EXPECT_EQ(host->returnPointPresent, 0);
        EXPECT_EQ(host->newestSlot, -1);
        EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(31, SS_SOUND_SE)->name, "");
        ASSERT_EQ(gsfake::MessageBoxLog().size(), boxes + (c.told ? 1 : 0));
        if (c.told) {
            const std::string text = gsfake::MessageBoxLog().back().text;
            EXPECT_NE(text.find(file.string()), std::string::npos) << text;
            EXPECT_NE(text.find("ファイルを書き込めませんでした。"), std::string::npos) << text;
            // Only a slot that had a save keeps one.
            EXPECT_EQ(text.find("以前のセーブデータはそのまま残っています。") != std::string::npos, earlier) << text;
        }
    }
}

// The newest of slots 0-99 by date and time (a later slot must be strictly
// newer), and the presence of 100, 101 and 102.
TEST_F(SaveLoad, TheSurveyFindsTheNewestSlot) {
    CSsConfigManager::GetInstance()->Init();
    struct Slot {
        int slot;
        int year, month, day, hour, minute, ms;
    };
    const Slot slots[] = {
        {3, 2026, 5, 1, 10, 30, 500},
        {8, 2026, 5, 1, 10, 30, 500},  // equal: the lower slot stays newest
        {12, 2026, 4, 30, 23, 59, 999},
        {20, 2025, 12, 31, 23, 59, 999},
    };
    for (const Slot& s : slots) {
        CSsLocalDataBody body;
        const int words[] = {s.year, s.month, s.day, 9, s.hour, s.minute, s.ms};
        for (int w = 0; w < 7; ++w) body.SetWord(w, words[w]);
        ASSERT_EQ(CSsConfigManager::GetInstance()->SaveLocalData(&body, s.slot), 1);
    }
    CSsLocalDataBody empty;
    ASSERT_EQ(CSsConfigManager::GetInstance()->SaveLocalData(&empty, 102), 1);
    CSsScript probe;
    probe.SurveySlots();
    EXPECT_EQ(probe.newestSlot, 3);
    EXPECT_EQ(probe.exitSavePresent, 1);
    EXPECT_EQ(probe.quickSavePresent, 0);
    EXPECT_EQ(probe.returnPointPresent, 0);

    CSsLocalDataBody later;
    const int words[] = {2026, 5, 1, 9, 10, 30, 501};
    for (int w = 0; w < 7; ++w) later.SetWord(w, words[w]);
    ASSERT_EQ(CSsConfigManager::GetInstance()->SaveLocalData(&later, 50), 1);
    probe.SurveySlots();
    EXPECT_EQ(probe.newestSlot, 50);
}

// A snapshot restores once, going on in "SYSTEMPLOAD" with the skip mode put
// back; the emptied body then restores nothing and resets nothing.
TEST_F(SaveLoad, ASnapshotRestoresOnce) {
    StartStory();
    CSsLocalDataBody snapshot;
    host->SetIntVar(SS_BANK_INT, 7, 60);
    Layer(40)->SetPosition(12, 0);
    ASSERT_EQ(host->TakeSnapshot(&snapshot), 1);
    EXPECT_EQ(snapshot.GetFlags(), 0x470000u);
    Layer(40)->SetPosition(99, 0);
    host->SetSkipMode(2);

    ASSERT_EQ(host->RestoreSnapshot(&snapshot), 1);
    EXPECT_EQ(Layer(40)->GetX(), 12);
    EXPECT_TRUE(Story().IsCurrentFile("SYSTEMPLOAD"));
    EXPECT_NE(host->skipBits & kSsSkipMode, 0);
    EXPECT_EQ(snapshot.GetFlags(), 0u);
    Ticks(2);
    EXPECT_EQ(Int(9), 2);
    EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));

    Layer(40)->SetPosition(98, 0);
    EXPECT_EQ(host->RestoreSnapshot(&snapshot), 0);
    EXPECT_EQ(host->RestoreSnapshot2(&snapshot), 0);
    EXPECT_EQ(Layer(40)->GetX(), 98);
    EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));
}

// A checkpoint of command 206 (36) restored by 206 (37) returns to the
// command that took it, which takes the snapshot again: the checkpoint
// restores three times, each time through the first line of "SYSTEMPLOAD".
// The per-save integers are not in the snapshot, so the counts survive.
TEST_F(SaveLoad, ACheckpointRestoresAsOftenAsItIsTakenAgain) {
    const char* const story = R"(
    eval var[1] += 1
    sysset 36, 0, 0, 0, 0
    eval var[2] += 1
    if var[2] < 4
        sysset 37, 0, 0, 0, 0
        eval var[5] = 99
    endif
    eval var[3] = 1
    waitnoskip 1000000
)";
    const char* const tempLoad = R"(
    eval var[4] += 1
    moveret
)";
    ASSERT_TRUE(
        fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak",
                            {{"SysEntry", asmtest::Assemble(story)}, {"SYSTEMPLOAD", asmtest::Assemble(tempLoad)}}));
    Boot();
    ASSERT_EQ(host->Start(), 1);
    Ticks(4);
    EXPECT_EQ(Int(1), 1);  // the story's top ran once
    EXPECT_EQ(Int(2), 4);  // past the checkpoint four times
    EXPECT_EQ(Int(4), 3);  // restored three times
    EXPECT_EQ(Int(3), 1);
    EXPECT_EQ(Int(5), 0);
    EXPECT_TRUE(Story().IsCurrentFile("SysEntry"));
    EXPECT_EQ(Story().GetWaitState(), 689);
    EXPECT_EQ(host->GetSaveBody(1)->GetFlags(), 0x470000u);  // taken again after the last restore
    EXPECT_TRUE(host->Reports().empty());
}

}  // namespace
