// The settings across start-ups of the whole engine on the fake back end: the
// first start makes the SAVE folder and writes SysEnv.dat with the defaults at
// shutdown; the next start reads back what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/config_manager.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "gsfake/fake_window.h"
#include "script/exec_fixture.h"

namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(ConfigStartUp, FirstStartWritesDefaultsAndTheNextReadsThemBack) {
    gstest::GameFake fake;
    const fs::path sysEnv = fs::path(gsfake::TempRoot()) / "program" / "SAVE" / "SysEnv.dat";
    fx::Image entry;
    entry.Op(689, {1000000});  // the game waits
    ASSERT_TRUE(fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", entry.Build()}}));

    gsfake::QuitAfterFrames(2);
    ASSERT_EQ(gsfake::RunWinMain(), 0);
    std::vector<uint8_t> bytes = Slurp(sysEnv);
    SsSettings settings;
    SsNameBlock names;
    ASSERT_EQ(CSsConfigManager::ParseSysEnv(bytes.data(), bytes.size(), nullptr, &settings, &names), 1);
    for (int i = 0; i < SsSettings::kCount; ++i)
        EXPECT_EQ(settings.Word(i), kSsSettingInfo[i].defaultValue) << kSsSettingInfo[i].name;
    EXPECT_STREQ(names.userName[0], "デフォルト１");

    // Change the stored settings between the starts.
    {
        CSsConfigManager config;
        ASSERT_EQ(config.Init(), 1);
        config.m_settings.BgmVolume = 7;
        config.m_settings.TextSpeed = 0;
        std::strcpy(config.GetNameBlock()->userName[0], "名前");
        ASSERT_EQ(config.SaveSysEnv(), 1);
    }
    gsfake::QuitAfterFrames(2);
    ASSERT_EQ(gsfake::RunWinMain(), 0);
    bytes = Slurp(sysEnv);
    ASSERT_EQ(CSsConfigManager::ParseSysEnv(bytes.data(), bytes.size(), nullptr, &settings, &names), 1);
    EXPECT_EQ(settings.BgmVolume, 7);
    EXPECT_EQ(settings.TextSpeed, 0);
    EXPECT_STREQ(names.userName[0], "名前");
}
