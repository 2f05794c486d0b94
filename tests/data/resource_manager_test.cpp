// The resource manager over graphic packs built in the test: the search
// order of every kind of name, the install types with the data disc found
// through the mounts fixture, and a missing Graphic.pak.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "data/resource_manager.h"
#include "game_folder.h"
#include "graphics/surface.h"
#include "gsfake/fake.h"
#include "win32/registry.h"
#include "win32/resource.h"

namespace {

namespace fs = std::filesystem;

// Each pack's pictures carry the pack's own colour, so a load tells which
// pack delivered it.
uint32_t Colour(int packId) { return 0xFF000000u | uint32_t(packId) * 0x010203u; }
// These ids stay clear of the numbered packs' 1, 3, 7 and 10, so no two packs share a colour. Even
// kDisc leaves the alpha byte alone: 200 * 0x010203 is 0xC99258, which fits in the lower 24 bits.
constexpr int kBase = 100, kBaseA = 101, kBaseB = 102, kBaseC = 103, kDisc = 200;

// Gives each test its own fake and its own manager. Packs, registry values and mounts have to be
// in place before Init, so the tests build them first and fetch the manager afterwards.
class ResourceManager : public ::testing::Test {
protected:
    // The fake comes first because the program folder's path is taken from its temporary root. The
    // frame is set up again each time, since the listener in tests/frame_reset.cpp makes it forget
    // its run after every test.
    void SetUp() override {
        m_fake = std::make_unique<gsfake::Fake>();
        program = gsfake::TempRoot() + "/program";
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    void TearDown() override {
        // The manager is a singleton that would outlive the test, so it is deleted here, while the
        // fake it was used with still stands.
        CSsResourceManager::DeleteInstance();
        m_fake.reset();
    }
    // A pack in a Linux folder whose named entries have the pack's colour.
    void Pack(const std::string& folder, const std::string& file, int id, const std::vector<std::string>& names) {
        std::vector<GsPackBuildEntry> entries;
        // SolidPng writes a scratch file into the folder, so the folder must exist before Pack is
        // called. A failed assertion below leaves only this helper, not the test that called it.
        for (const auto& n : names) entries.push_back({n, gstest::SolidPng(folder, Colour(id))});
        ASSERT_TRUE(gstest::WritePack(folder + "/" + file, entries));
    }
    // The data disc in drive D: with its two marker files and a Graphic.pak.
    std::string Disc() {
        const std::string disc = gsfake::TempRoot() + "/disc";
        fs::create_directories(disc + "/ZIZA");
        std::ofstream(disc + "/ZIZA/ZIZA.EXE") << "x";
        // "where" is also packed in the program folder by the disc tests, so its colour tells
        // which base pack was chosen; "only_on_disc" can be found only through the disc's pack.
        Pack(disc + "/ZIZA", "Graphic.pak", kDisc, {"where", "only_on_disc"});
        Pack(disc + "/ZIZA", "Graphic01.pak", kDisc, {"numbered"});
        // Mounted last, when the files are already there. The line has the fields of a Linux mount
        // table: device, mount point, file system, options.
        gsfake::SetMounts("/dev/sr0 " + disc + " iso9660 ro 0 0\n");
        return disc;
    }
    // Stores the DWORD as its four raw bytes. The length is given because the small values used
    // here contain zero bytes, at which a plain C string would end.
    void InstallType(DWORD type) {
        gsfake::RegPut("Software\\MURO\\ZIZA", "Type", REG_DWORD, std::string(reinterpret_cast<const char*>(&type), 4));
    }
    // The colour of the picture LoadImage delivers, 0 when it fails.
    uint32_t Loaded(CSsResourceManager* m, const char* name, int eightBit = 0) {
        CGsSurface s;
        if (!m->LoadImage(&s, name, eightBit)) return 0;
        // An 8-bit load reports its bit depth under a top byte of 0x80, so 8 bits give 0x80000008.
        // Colours have a top byte of 0xFF and a failure is 0, so the three kinds of result cannot
        // be confused.
        return eightBit ? 0x80000000u | uint32_t(s.GetBitCount()) : s.GetPixel(0, 0, 1);
    }

    std::unique_ptr<gsfake::Fake> m_fake;
    std::string program;
};

// Names are placed in several packs at once, so that a wrong search order delivers a wrong colour
// instead of failing to load.
TEST_F(ResourceManager, NamesAreSearchedNumberedPacksFirstThenTheChosenBasePack) {
    Pack(program, "Graphic.pak", kBase, {"common", "bsqName", "n3base", "fsyName", "pal"});
    Pack(program, "GraphicA.pak", kBaseA, {"common", "BSXname"});
    Pack(program, "GraphicB.pak", kBaseB, {"common", "fsxName", "onlyB"});
    Pack(program, "GraphicC.pak", kBaseC, {"common", "bsxname", "bsqname", "fsxname", "fsyname", "onlyC"});
    Pack(program, "Graphic03.pak", 3, {"n3n7", "n3base"});
    Pack(program, "Graphic07.pak", 7, {"n3n7"});
    Pack(program, "Graphic10.pak", 10, {"pal"});
    CSsResourceManager* m = CSsResourceManager::GetInstance();
    ASSERT_EQ(m, CSsResourceManager::GetInstance());
    ASSERT_EQ(m->Init(), 1);
    // No Type is stored in the registry, which counts as type 3; with no disc mounted the data
    // root is the program folder.
    EXPECT_EQ(m->GetInstallType(), 3);
    EXPECT_EQ(m->GetDataRoot(), std::string(CGsAppFrame::GetFrame()->GetProgramFolder()));

    // Of the numbered packs the higher wins (n3n7 from 07, not 03), and they go before the base
    // packs (pal from 10). Then the prefix picks the base pack: bsx takes A, fsx B and fsy C
    // although other packs hold the same names, while bsq stays with Graphic.pak. onlyB and onlyc
    // show that the remaining base packs are still searched, and the mixed spellings that case
    // does not matter.
    const std::map<std::string, int> want = {
        {"n3n7", 7},        {"N3BASE", 3},       {"bsxName", kBaseA}, {"BSXNAME", kBaseA},
        {"bsqName", kBase}, {"fsxName", kBaseB}, {"fsyName", kBaseC}, {"common", kBase},
        {"onlyB", kBaseB},  {"onlyc", kBaseC},   {"pal", 10},
    };
    for (const auto& [name, pack] : want) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Loaded(m, name.c_str()), Colour(pack));
        EXPECT_EQ(m->FindFile(name.c_str()), 1);
    }
    EXPECT_EQ(Loaded(m, "absent"), 0u);
    EXPECT_EQ(m->FindFile("absent"), 0);
    EXPECT_EQ(m->FindFile(nullptr), 0);
    EXPECT_EQ(CSsResourceManager::ChooseBasePack("bsy1"), 3);
    // Without a third letter there is nothing to choose by, so the answer is 0.
    EXPECT_EQ(CSsResourceManager::ChooseBasePack("bs"), 0);
}

// Needs a real palette picture, which Pack cannot make because SolidPng draws on 32-bit surfaces.
// The test therefore saves an 8-bit surface itself and reads the PNG back as the entry's bytes.
TEST_F(ResourceManager, EightBitLoadsGoOnToThePackThatCanDeliverThem) {
    // Graphic10 holds a 32-bit picture, Graphic.pak a palette one by the
    // same name: an 8-bit load passes over the first.
    std::vector<uint8_t> palette;
    {
        CGsSurface s;
        ASSERT_EQ(s.Create(2, 2, 8), 1);
        std::string path;
        ASSERT_TRUE(GsLinuxPathToEngine((program + "/p.png").c_str(), &path));
        ASSERT_EQ(s.SavePng(path.c_str()), 1);
        std::ifstream in(program + "/p.png", std::ios::binary);
        palette.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_TRUE(gstest::WritePack(program + "/Graphic.pak", {{"pic", palette}}));
    Pack(program, "Graphic10.pak", 10, {"pic"});
    CSsResourceManager* m = CSsResourceManager::GetInstance();
    ASSERT_EQ(m->Init(), 1);
    EXPECT_EQ(Loaded(m, "pic"), Colour(10));
    EXPECT_EQ(Loaded(m, "pic", 1), 0x80000008u);
}

TEST_F(ResourceManager, InstallTypesWithTheDiscInADrive) {
    struct Case {
        DWORD type;  // 0: none stored (3)
        int basePack;
    };
    // Only type 1 takes its base pack from the disc. The unlisted type 7 behaves like 2 and 3
    // here, and is still reported as 7.
    for (Case c : {Case{0, kBase}, Case{3, kBase}, Case{2, kBase}, Case{1, kDisc}, Case{7, kBase}}) {
        SCOPED_TRACE(c.type);
        // The framework has already run SetUp once, so each case first takes that state down and
        // then builds a new one; the old fake is gone before the next is made.
        TearDown();
        SetUp();
        Disc();
        // For 0 nothing is written, which tests a missing value and not a stored zero.
        if (c.type) InstallType(c.type);
        Pack(program, "Graphic.pak", kBase, {"where"});
        Pack(program, "Graphic01.pak", 1, {"numbered"});
        CSsResourceManager* m = CSsResourceManager::GetInstance();
        ASSERT_EQ(m->Init(), 1);
        EXPECT_EQ(m->GetInstallType(), c.type ? int(c.type) : 3);
        EXPECT_EQ(m->GetDataRoot(), "D:\\ZIZA");  // the disc, whatever the type
        EXPECT_EQ(Loaded(m, "where"), Colour(c.basePack));
        EXPECT_EQ(Loaded(m, "numbered"), Colour(1));  // numbered packs: the program folder
        EXPECT_EQ(m->FindFile("only_on_disc"), c.basePack == kDisc ? 1 : 0);
    }
}

TEST_F(ResourceManager, InstallTypesWithoutTheDiscAskForIt) {
    // Each prompt shown and the player's steps in it: retry (1010), stop or
    // mute (1009), closing the prompt, or inserting the disc while it is open.
    using Step = gsfake::DialogStep;
    const Step retry = Step::Click(1010), stop = Step::Click(1009);
    // Only mounts the disc; the prompt stays open until the retry click that follows it in the
    // cases below.
    const Step insert = Step::Do([this] { Disc(); });
    struct Case {
        DWORD type;
        int prompt;
        std::vector<std::vector<Step>> answers;  // one per prompt shown
        std::vector<long long> results;          // what each prompt ended with
        int init;                                // what Init returns
        bool disc;                               // the data root is the disc's
        int basePack;                            // who delivers "where"
    };
    // Retry ends a prompt with 1, stop or closing with 0. A retry without the disc brings a second
    // prompt, hence two answers in the third case. Refusing makes Init fail for type 1 only; types
    // 2 and 7 go on with the program folder's pack. Where Init fails, basePack is not looked at.
    const Case cases[] = {
        {1, IDD_SS_DISC_TO_START, {{stop}}, {0}, 0, false, 0},
        {1, IDD_SS_DISC_TO_START, {{insert, retry}}, {1}, 1, true, kDisc},
        {1, IDD_SS_DISC_TO_START, {{retry}, {Step::Close()}}, {1, 0}, 0, false, 0},
        {2, IDD_SS_DISC_FOR_SOUND, {{stop}}, {0}, 1, false, kBase},
        {2, IDD_SS_DISC_FOR_SOUND, {{insert, retry}}, {1}, 1, true, kBase},
        {7, IDD_SS_DISC_TO_START, {{stop}}, {0}, 1, false, kBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", prompts " << c.answers.size() << ", disc "
                                        << c.disc);
        TearDown();
        SetUp();
        InstallType(c.type);
        Pack(program, "Graphic.pak", kBase, {"where"});
        // Turns a failure reported by the fake into a failure of this test. The handler is taken
        // off again at the end of each case.
        gsfake::SetFailureHandler([](std::string m) { ADD_FAILURE() << m; });
        // The answers are queued before Init, because the prompts are shown and answered inside
        // that call.
        for (const auto& steps : c.answers) gsfake::ExpectDialog(c.prompt, steps);
        CSsResourceManager* m = CSsResourceManager::GetInstance();
        testing::internal::CaptureStderr();
        EXPECT_EQ(m->Init(), c.init);
        testing::internal::GetCapturedStderr();

        const auto log = gsfake::DialogLog();
        // Must hold before the loop, which uses the log's index on c.results as well.
        ASSERT_EQ(log.size(), c.results.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].templateId, c.prompt);
            EXPECT_TRUE(log[i].expected);
            EXPECT_EQ(log[i].result, c.results[i]);
        }
        // The data root and the base pack are separate: type 2 with the disc inserted gets D:\ZIZA
        // as its root but still loads "where" from the program folder.
        EXPECT_EQ(m->GetDataRoot(),
                  c.disc ? std::string("D:\\ZIZA") : std::string(CGsAppFrame::GetFrame()->GetProgramFolder()));
        if (c.init) {
            EXPECT_EQ(Loaded(m, "where"), Colour(c.basePack));
            EXPECT_EQ(m->FindFile("only_on_disc"), c.basePack == kDisc ? 1 : 0);
        }
        gsfake::SetFailureHandler(nullptr);
    }
}

TEST_F(ResourceManager, ResValueAndPackVersionAreKept) {
    DWORD res = 5;
    gsfake::RegPut("Software\\MURO\\ZIZA", "Res", REG_DWORD, std::string(reinterpret_cast<const char*>(&res), 4));
    // The content is of no interest, but Init needs a Graphic.pak to succeed. It is built with the
    // default options, and its version is the one expected below.
    Pack(program, "Graphic.pak", kBase, {"x"});
    CSsResourceManager* m = CSsResourceManager::GetInstance();
    ASSERT_EQ(m->Init(), 1);
    EXPECT_EQ(m->GetResValue(), 5);
    EXPECT_EQ(m->GetReserved1(), 0);
    EXPECT_EQ(m->GetReserved2(), 0);
    EXPECT_EQ(m->GetGraphicVersion(), GS_PACK_VERSION);
}

// Runs once with no Graphic.pak and once with a file of that name that is not a pack. The numbered
// pack and GraphicA.pak are present both times, which shows that they do not stand in for it.
TEST_F(ResourceManager, WithoutGraphicPakInitFailsAndSaysWhere) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        TearDown();
        SetUp();
        Pack(program, "Graphic01.pak", 1, {"numbered"});
        Pack(program, "GraphicA.pak", kBaseA, {"a"});
        if (damaged) std::ofstream(program + "/Graphic.pak") << "not a pack";
        testing::internal::CaptureStderr();
        EXPECT_EQ(CSsResourceManager::GetInstance()->Init(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        // The message must name the file by its Linux path, not in the engine's backslash form.
        EXPECT_NE(err.find(program + "/Graphic.pak"), std::string::npos) << err;
    }
}

}  // namespace
