#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/config_manager.h"
#include "data/lzss.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "win32/crt.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Spit(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The folder the saves go to with the fake's defaults (empty "SavePath",
// writable program folder).
fs::path SaveFolder() { return fs::path(gsfake::TempRoot()) / "program" / "SAVE"; }

// A SysEnv.dat laid out by hand.
Bytes HandSysEnv(const char* signature, uint32_t count, const std::vector<int32_t>& words) {
    Bytes b(16672, 0);
    std::memcpy(b.data(), signature, std::strlen(signature));
    Put32(b, 32, count);
    Put32(b, 36, 16384);
    for (size_t i = 0; i < words.size(); ++i) Put32(b, 64 + 4 * i, static_cast<uint32_t>(words[i]));
    return b;
}

// A fake of the variable store's system banks.
struct Banks : IGsSysFlagBanks {
    Bytes ints = Bytes(kSystemIntegerBytes, 0);
    Bytes strs = Bytes(kSystemStringBytes, 0);
    void GetSystemBanks(uint8_t* i, uint8_t* s) const override {
        std::memcpy(i, ints.data(), ints.size());
        std::memcpy(s, strs.data(), strs.size());
    }
    void SetSystemBanks(const uint8_t* i, const uint8_t* s) override {
        ints.assign(i, i + kSystemIntegerBytes);
        strs.assign(s, s + kSystemStringBytes);
    }
    void Fill(uint32_t seed) {
        for (int i = 0; i < kSystemIntegerCount; i += 7) Put32(ints, 4 * i, seed * 2654435761u + i);
        for (int i = 0; i < kSystemStringCount; i += 3) {
            std::string text = "str" + std::to_string(i * seed);
            std::memcpy(strs.data() + i * kSystemStringSize, text.c_str(), text.size());
        }
    }
};

// Writes LZSS items by hand (not through the encoder).
struct HandLzss {
    Bytes out;
    size_t flagAt = 0;
    int items = 8;
    void Item(bool literal) {
        if (items == 8) {
            flagAt = out.size();
            out.push_back(0);
            items = 0;
        }
        if (literal) out[flagAt] |= static_cast<uint8_t>(1u << items);
        ++items;
    }
    void Literal(uint8_t c) {
        Item(true);
        out.push_back(c);
    }
    void Zeros(int n) {  // references to the zero-filled ring start
        while (n > 0) {
            int len = n >= 18 ? 18 : n < 3 ? 3 : n;
            if (n - len > 0 && n - len < 3) len = n - 3;
            Item(false);
            out.push_back(0x00);
            out.push_back(static_cast<uint8_t>(len - 3));
            n -= len;
        }
    }
};

}  // namespace

// First start: the SAVE folder appears below the program folder, the
// defaults are in place, and the SysEnv.dat written at shutdown is read back
// by the second start.
TEST(ConfigManager, FirstStartThenSecondStartReadsItBack) {
    gsfake::Fake fake;
    {
        CSsConfigManager config;
        EXPECT_EQ(config.Init(), 0);  // no SysEnv.dat yet
        EXPECT_TRUE(fs::is_directory(SaveFolder()));
        const SsSettings fresh{};
        for (int i = 0; i < SsSettings::kCount; ++i) {
            EXPECT_EQ(config.m_settings.Word(i), kSsSettingInfo[i].defaultValue) << kSsSettingInfo[i].name;
            EXPECT_EQ(fresh.Word(i), kSsSettingInfo[i].defaultValue) << kSsSettingInfo[i].name;
        }
        EXPECT_EQ(config.m_settings.EffectSpeed, 2);
        EXPECT_EQ(config.m_settings.BgmVolume, 4);
        EXPECT_EQ(config.m_settings.ScriptOptionBits, -1);
        EXPECT_STREQ(config.GetNameBlock()->userName[0], "デフォルト１");
        EXPECT_STREQ(config.GetNameBlock()->userName[3], "デフォルト４");
        EXPECT_STREQ(config.GetNameBlock()->fontFace, "");
        config.m_settings.FullScreen = 1;
        config.m_settings.BgmVolume = 7;
        std::strcpy(config.GetNameBlock()->userName[1], "名前");
        ASSERT_EQ(config.SaveSysEnv(), 1);
    }
    EXPECT_EQ(fs::file_size(SaveFolder() / "SysEnv.dat"), 16672u);
    CSsConfigManager again;
    EXPECT_EQ(again.Init(), 1);
    EXPECT_EQ(again.m_settings.FullScreen, 1);
    EXPECT_EQ(again.m_settings.BgmVolume, 7);
    EXPECT_STREQ(again.GetNameBlock()->userName[1], "名前");
    EXPECT_STREQ(again.GetNameBlock()->userName[0], "デフォルト１");
}

// Every word and text round-trips, at its fixed offset, and the header is
// {"ZIZA SysData", 56, 16384, zeros}.
TEST(ConfigManager, SysEnvRoundTripsEveryField) {
    gsfake::Fake fake;
    CSsConfigManager config;
    config.Init();
    // Words out of the ranges the settings screens use are kept too, but
    // for those with a stated range (inside it here).
    for (int i = 0; i < SsSettings::kCount; ++i) config.m_settings.Word(i) = i % 2 ? 1000 + i : -7 - i;
    config.m_settings.EffectSpeed = 4;
    config.m_settings.TextSpeed = 0;
    config.m_settings.WindowOpacity = 3;
    config.m_settings.MasterVolume = 0;
    config.m_settings.BgmVolume = 9;
    config.m_settings.VoiceVolume = 1;
    config.m_settings.SeVolume = 10;
    config.m_settings.SoundKind5Volume = 5;
    SsNameBlock* names = config.GetNameBlock();
    std::strcpy(names->fontFace, "IPAゴシック");
    for (int i = 0; i < 4; ++i) std::snprintf(names->userName[i], 128, "user%d", i);
    ASSERT_EQ(config.SaveSysEnv(), 1);

    const Bytes file = Slurp(SaveFolder() / "SysEnv.dat");
    ASSERT_EQ(file.size(), 16672u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ZIZA SysData");
    EXPECT_EQ(Get32(file, 32), 56u);
    EXPECT_EQ(Get32(file, 36), 16384u);
    for (size_t at = 40; at < 64; ++at) EXPECT_EQ(file[at], 0) << at;
    for (int i = 0; i < SsSettings::kCount; ++i)
        EXPECT_EQ(static_cast<int32_t>(Get32(file, 64 + 4 * i)), config.m_settings.Word(i)) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 288 + 128), "user0");

    CSsConfigManager again;
    ASSERT_EQ(again.Init(), 1);
    EXPECT_EQ(std::memcmp(&again.m_settings, &config.m_settings, sizeof(SsSettings)), 0);
    EXPECT_EQ(std::memcmp(again.GetNameBlock(), names, sizeof(SsNameBlock)), 0);
}

// A file written by hand: any signature with count 56 is taken; a word with
// a stated range takes its default when it lies outside it, every other word
// is kept as stored (scripts store values outside the screens' ranges);
// texts without a NUL get one at 127.
TEST(ConfigManager, ReadsAHandWrittenSysEnv) {
    gsfake::Fake fake;
    struct Ranged {
        int word, low, high;
    } const ranged[] = {{5, 0, 4},   {6, 0, 4},   {8, 0, 10},  {28, 0, 10},
                        {29, 0, 10}, {30, 0, 10}, {31, 0, 10}, {41, 0, 10}};
    const std::vector<int32_t> stored = {INT32_MIN, -1, 0, 4, 5, 10, 11, INT32_MAX};
    for (int32_t v : stored) {
        SCOPED_TRACE(v);
        std::vector<int32_t> words(56, 0);
        for (int i = 0; i < 56; ++i) words[i] = v;
        Bytes file = HandSysEnv("another", 56, words);
        std::memset(file.data() + 288 + 128, 'N', 128);  // user name 1 without a NUL
        fs::create_directories(SaveFolder());
        Spit(SaveFolder() / "SysEnv.dat", file);

        CSsConfigManager config;
        ASSERT_EQ(config.Init(), 1);
        for (int i = 0; i < SsSettings::kCount; ++i) {
            int32_t expected = v;
            for (const Ranged& r : ranged)
                if (r.word == i && (v < r.low || v > r.high)) expected = kSsSettingInfo[i].defaultValue;
            EXPECT_EQ(config.m_settings.Word(i), expected) << kSsSettingInfo[i].name;
        }
        EXPECT_EQ(std::strlen(config.GetNameBlock()->userName[0]), 127u);
        EXPECT_TRUE(config.GetSysEnvHeader().HasSignature("ZIZA SysData"));

        // They survive the next shutdown and start.
        ASSERT_EQ(config.SaveSysEnv(), 1);
        CSsConfigManager again;
        ASSERT_EQ(again.Init(), 1);
        EXPECT_EQ(std::memcmp(&again.m_settings, &config.m_settings, sizeof(SsSettings)), 0);
    }
}

// The speeds as table indexes: whatever the word holds, an index 0..4.
TEST(ConfigManager, SpeedIndexesStayInsideTheTables) {
    const struct {
        int32_t word;
        int index;
    } cases[] = {{INT32_MIN, 0}, {-1, 0}, {0, 0}, {2, 2}, {4, 4}, {5, 4}, {INT32_MAX, 4}};
    for (const auto& c : cases) {
        SsSettings s;
        s.EffectSpeed = c.word;
        s.TextSpeed = c.word;
        EXPECT_EQ(s.EffectSpeedIndex(), c.index) << c.word;
        EXPECT_EQ(s.TextSpeedIndex(), c.index) << c.word;
        EXPECT_EQ(s.EffectSpeed, c.word);
    }
}

// A count other than 56: the defaults stay; the header's count, block size,
// scramble byte, raw size and data offset are reset, its packed size is
// written back as read.
TEST(ConfigManager, AnotherCountResetsTheNamedHeaderWords) {
    gsfake::Fake fake;
    Bytes file = HandSysEnv("ZIZA SysData", 55, std::vector<int32_t>(56, 3));
    Put32(file, 36, 8);
    Put32(file, 40, 7);
    Put32(file, 44, 99);
    Put32(file, 48, 1234);
    Put32(file, 52, 5);
    fs::create_directories(SaveFolder());
    Spit(SaveFolder() / "SysEnv.dat", file);

    CSsConfigManager config;
    ASSERT_EQ(config.Init(), 1);
    EXPECT_EQ(config.m_settings.TextSpeed, 2);
    const SsFileHeader& h = config.GetSysEnvHeader();
    EXPECT_EQ(h.count, 56);
    EXPECT_EQ(h.blockSize, 16384);
    EXPECT_EQ(h.scramble, 0);
    EXPECT_EQ(h.rawSize, 0);
    EXPECT_EQ(h.packedSize, 1234);
    EXPECT_EQ(h.dataOffset, 0);
    gsfake::ExpectMessageBox(IDOK);  // the file of another count is put aside first
    testing::internal::CaptureStderr();
    ASSERT_EQ(config.SaveSysEnv(), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Slurp(SaveFolder() / "SysEnv.dat.bak"), file);
    const Bytes written = Slurp(SaveFolder() / "SysEnv.dat");
    ASSERT_EQ(written.size(), 16672u);
    EXPECT_EQ(Get32(written, 32), 56u);
    EXPECT_EQ(Get32(written, 48), 1234u);
    EXPECT_EQ(Get32(written, 64 + 4 * 6), 2u);
}

// Bad files leave the defaults; Init still reports the file as opened, and
// the next save puts the bad file aside whole as SysEnv.dat.bak (the player
// is told) and writes a new one.
TEST(ConfigManager, BadSysEnvKeepsTheDefaults) {
    std::vector<int32_t> words(56, 3);
    const Bytes good = HandSysEnv("ZIZA SysData", 56, words);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"wrong count", HandSysEnv("ZIZA SysData", 55, words)},
        {"empty file", {}},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 40)},
        {"cut inside the settings", Bytes(good.begin(), good.begin() + 100)},
        {"cut inside the name block", Bytes(good.begin(), good.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        fs::create_directories(SaveFolder());
        Spit(SaveFolder() / "SysEnv.dat", c.file);
        CSsConfigManager config;
        EXPECT_EQ(config.Init(), 1);
        for (int i = 0; i < SsSettings::kCount; ++i)
            ASSERT_EQ(config.m_settings.Word(i), kSsSettingInfo[i].defaultValue) << i;
        EXPECT_STREQ(config.GetNameBlock()->userName[2], "デフォルト３");
        EXPECT_EQ(config.GetSysEnvHeader().count, 56);
        gsfake::ExpectMessageBox(IDOK);
        testing::internal::CaptureStderr();
        ASSERT_EQ(config.SaveSysEnv(), 1);
        ASSERT_EQ(config.SaveSysEnv(), 1);  // put aside once
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::file_size(SaveFolder() / "SysEnv.dat"), 16672u);
        EXPECT_EQ(Slurp(SaveFolder() / "SysEnv.dat.bak"), c.file);
        EXPECT_NE(err.find("SysEnv.dat.bak and a new one is written"), std::string::npos) << err;
        ASSERT_EQ(gsfake::MessageBoxLog().size(), 1u);
        EXPECT_NE(gsfake::MessageBoxLog()[0].text.find("SysEnv.dat.bak"), std::string::npos);
    }
}

// A damaged file put aside never replaces an earlier copy: it takes the next
// free name up to ".bak.9"; with all ten taken, the oldest copy goes and the
// names stay in order of age.
TEST(ConfigManager, PutAsideCopiesTakeTheNextFreeName) {
    gsfake::Fake fake;
    fs::create_directories(SaveFolder());
    auto name = [](int n) {
        return SaveFolder() / (n == 0 ? std::string("SysEnv.dat.bak") : "SysEnv.dat.bak." + std::to_string(n));
    };
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const Bytes damaged(static_cast<size_t>(k + 1), static_cast<uint8_t>(k));
        Spit(SaveFolder() / "SysEnv.dat", damaged);
        CSsConfigManager config;
        config.Init();
        gsfake::ExpectMessageBox(IDOK);
        testing::internal::CaptureStderr();
        ASSERT_EQ(config.SaveSysEnv(), 1);
        testing::internal::GetCapturedStderr();
        const std::string copy = name(std::min(k, 9)).filename().string();
        EXPECT_NE(gsfake::MessageBoxLog().back().text.find(copy + " "), std::string::npos)
            << gsfake::MessageBoxLog().back().text;
    }
    // Copies of files 2 to 11 (file k holds k + 1 bytes of k), oldest first.
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Slurp(name(n)), Bytes(static_cast<size_t>(n + 3), static_cast<uint8_t>(n + 2))) << n;
    EXPECT_FALSE(fs::exists(SaveFolder() / "SysEnv.dat.bak.10"));
}

// "SavePath" names the save root (its whole path is created); empty, the
// program folder; empty with a read-only program folder, the user's data
// folder.
TEST(ConfigManager, SaveFolderFollowsSavePath) {
    {
        gsfake::Fake fake;
        const fs::path root = fs::path(gsfake::TempRoot()) / "saves" / "deep";
        std::string engine;
        ASSERT_TRUE(GsLinuxPathToEngine(root.string().c_str(), &engine));
        gsfake::RegPut("Software\\MURO\\ZIZA", "SavePath", REG_SZ, engine + std::string(1, '\0'));
        CSsConfigManager config;
        config.Init();
        EXPECT_EQ(config.GetSaveRoot(), engine);
        EXPECT_EQ(config.GetSaveFolder(), engine + "\\SAVE");
        EXPECT_EQ(config.GetSysFlagPath(), engine + "\\SAVE\\SysFlag.dat");
        EXPECT_TRUE(fs::is_directory(root / "SAVE"));
        EXPECT_EQ(config.SaveSysEnv(), 1);
        EXPECT_TRUE(fs::exists(root / "SAVE" / "SysEnv.dat"));
    }
    {
        gsfake::Fake fake;
        gsfake::SetProgramFolderWritable(false);
        CSsConfigManager config;
        config.Init();
        const fs::path expected = fs::path(gsfake::TempRoot()) / "data" / "MURO" / "ZIZA" / "SAVE";
        EXPECT_TRUE(fs::is_directory(expected));
        EXPECT_FALSE(fs::exists(SaveFolder()));
        EXPECT_EQ(config.SaveSysEnv(), 1);
        EXPECT_TRUE(fs::exists(expected / "SysEnv.dat"));
    }
}

// SysFlag.dat round-trips the banks under several scramble bytes; two saves
// of the same data differ (a new scramble byte each) but load alike, and no
// save draws on the game's random numbers.
TEST(ConfigManager, SysFlagRoundTripsWithSeveralScrambleBytes) {
    gsfake::Fake fake;
    CSsConfigManager config;
    config.Init();
    Banks banks;
    banks.Fill(5);
    std::vector<Bytes> files;
    for (unsigned seed : {1u, 2u, 77u, 4242u}) {
        SCOPED_TRACE(seed);
        GsSrand(seed);
        const int gameDraw = GsRand();
        GsSrand(seed);
        ASSERT_EQ(config.SaveSysFlag(&banks), 1);
        EXPECT_EQ(GsRand(), gameDraw);
        const Bytes file = Slurp(SaveFolder() / "SysFlag.dat");
        ASSERT_GE(file.size(), 64u);
        const int expectedScramble = static_cast<int>(Get32(file, 40));
        EXPECT_LT(expectedScramble, 256);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ZIZA SysData");
        EXPECT_EQ(Get32(file, 32), 0u);
        EXPECT_EQ(Get32(file, 36), 0u);
        EXPECT_EQ(Get32(file, 44), 296000u);
        EXPECT_EQ(Get32(file, 48), file.size() - 64);
        EXPECT_EQ(Get32(file, 52), 64u);
        for (size_t at = 56; at < 64; ++at) EXPECT_EQ(file[at], 0);
        // Undo the scramble by hand and unpack.
        Bytes packed(file.begin() + 64, file.end());
        for (size_t i = 0; i < packed.size(); ++i) packed[i] ^= static_cast<uint8_t>(expectedScramble & i);
        Bytes raw(296000);
        ASSERT_EQ(CGsLZSS::DecodeExact(packed.data(), packed.size(), raw.data(), raw.size()), 1);
        EXPECT_TRUE(std::equal(banks.ints.begin(), banks.ints.end(), raw.begin()));
        files.push_back(file);

        Banks back;
        ASSERT_EQ(config.LoadSysFlag(&back), 1);
        EXPECT_EQ(back.ints, banks.ints);
        EXPECT_EQ(back.strs, banks.strs);
        EXPECT_EQ(config.GetSysFlagHeader().scramble, expectedScramble);
    }
    EXPECT_NE(files[0], files[1]);
}

// A SysFlag.dat written by hand (items and scramble not from our encoder).
TEST(ConfigManager, ReadsAHandWrittenSysFlag) {
    gsfake::Fake fake;
    HandLzss lz;
    for (uint8_t c : {0x78, 0x56, 0x34, 0x12}) lz.Literal(c);  // integer 0 = 0x12345678
    lz.Zeros(40000 - 4);
    for (char c : std::string("abc")) lz.Literal(static_cast<uint8_t>(c));  // string 0
    lz.Zeros(256000 - 3);
    const uint8_t scramble = 0xA7;
    Bytes file(64, 0);
    std::memcpy(file.data(), "ZIZA SysData", 12);
    Put32(file, 40, scramble);
    Put32(file, 44, 296000);
    Put32(file, 48, static_cast<uint32_t>(lz.out.size()));
    Put32(file, 52, 64);
    for (size_t i = 0; i < lz.out.size(); ++i) file.push_back(lz.out[i] ^ static_cast<uint8_t>(scramble & i));
    fs::create_directories(SaveFolder());
    Spit(SaveFolder() / "SysFlag.dat", file);

    CSsConfigManager config;
    Banks banks;
    ASSERT_EQ(config.LoadSysFlag(&banks), 1);  // initialises the manager itself
    EXPECT_TRUE(config.IsInitialised());
    EXPECT_EQ(Get32(banks.ints, 0), 0x12345678u);
    EXPECT_EQ(Get32(banks.ints, 4), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(banks.strs.data()), "abc");
}

// Bad SysFlag.dat files: 0, the destination untouched, the held header
// still "ZIZA SysData"; the next save puts the unreadable file aside whole
// as SysFlag.dat.bak instead of overwriting it, and says so once.
TEST(ConfigManager, BadSysFlagIsRefusedAndNotOverwritten) {
    Bytes good;
    {
        gsfake::Fake fake;
        CSsConfigManager config;
        config.Init();
        Banks banks;
        banks.Fill(9);
        ASSERT_EQ(config.SaveSysFlag(&banks), 1);
        good = Slurp(SaveFolder() / "SysFlag.dat");
    }
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        Put32(b, at, v);
        return b;
    };
    Bytes badSignature = good;
    badSignature[0] = 'X';
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"wrong signature", badSignature},
        {"wrong raw size", patched(44, 295999)},
        {"empty file", {}},
        {"short header", Bytes(good.begin(), good.begin() + 63)},
        {"packed size past the end", patched(48, static_cast<uint32_t>(good.size()))},
        {"negative packed size", patched(48, 0xFFFFFFF0u)},
        {"data offset inside the header", patched(52, 10)},
        {"data offset past the end", patched(52, 0x7FFFFFF0u)},
        {"packed data cut short", Bytes(good.begin(), good.end() - 100)},
        {"another scramble byte", patched(40, (good[40] + 1) & 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        fs::create_directories(SaveFolder());
        Spit(SaveFolder() / "SysFlag.dat", c.file);
        CSsConfigManager config;
        config.Init();
        Bytes dest(296000, 0xCC);
        EXPECT_EQ(config.LoadSysFlag(dest.data()), 0);
        EXPECT_EQ(dest, Bytes(296000, 0xCC));
        EXPECT_TRUE(config.GetSysFlagHeader().HasSignature("ZIZA SysData"));

        Banks zeros;
        gsfake::ExpectMessageBox(IDOK);
        testing::internal::CaptureStderr();
        ASSERT_EQ(config.SaveSysFlag(&zeros), 1);
        EXPECT_EQ(Slurp(SaveFolder() / "SysFlag.dat.bak"), c.file);
        Banks back;
        back.Fill(3);
        EXPECT_EQ(config.LoadSysFlag(&back), 1);
        EXPECT_EQ(back.ints, zeros.ints);
        // Told once: a later save neither reports nor touches the copy.
        ASSERT_EQ(config.SaveSysFlag(&back), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        const size_t said = err.find("could not be read; it is kept as");
        EXPECT_NE(said, std::string::npos) << err;
        EXPECT_EQ(err.find("could not be read", said + 1), std::string::npos) << err;
        ASSERT_EQ(gsfake::MessageBoxLog().size(), 1u);
        EXPECT_NE(gsfake::MessageBoxLog()[0].text.find("SysFlag.dat.bak"), std::string::npos);
        EXPECT_EQ(Slurp(SaveFolder() / "SysFlag.dat.bak"), c.file);
    }
    // A missing file is no damage: nothing is put aside.
    gsfake::Fake fake;
    CSsConfigManager config;
    config.Init();
    Banks banks;
    EXPECT_EQ(config.LoadSysFlag(&banks), 0);
    EXPECT_EQ(config.SaveSysFlag(&banks), 1);
    EXPECT_FALSE(fs::exists(SaveFolder() / "SysFlag.dat.bak"));
    EXPECT_TRUE(gsfake::MessageBoxLog().empty());
}

// A write that fails at any step keeps the previous file byte-identical and
// returns 0; each file's first failure is reported once.
TEST(ConfigManager, FailedWritesKeepThePreviousFiles) {
    const gsfake::Step steps[] = {gsfake::Step::Open, gsfake::Step::Write, gsfake::Step::Fsync, gsfake::Step::Rename};
    for (gsfake::Step step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        gsfake::Fake fake;
        CSsConfigManager config;
        config.Init();
        Banks banks;
        banks.Fill(1);
        ASSERT_EQ(config.SaveSysEnv(), 1);
        ASSERT_EQ(config.SaveSysFlag(&banks), 1);
        const Bytes env = Slurp(SaveFolder() / "SysEnv.dat");
        const Bytes flag = Slurp(SaveFolder() / "SysFlag.dat");

        config.m_settings.TextSpeed = 0;
        banks.Fill(2);
        // The player is told too, once per file: the second failure of
        // SysEnv.dat is quiet.
        gsfake::ExpectMessageBox(IDOK);
        gsfake::ExpectMessageBox(IDOK);
        const size_t boxes = gsfake::MessageBoxLog().size();
        testing::internal::CaptureStderr();
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(config.SaveSysEnv(), 0);
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(config.SaveSysFlag(&banks), 0);
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(config.SaveSysEnv(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::vector<gsfake::MessageBoxRecord> told = gsfake::MessageBoxLog();
        ASSERT_EQ(told.size(), boxes + 2);
        EXPECT_EQ(told[boxes].text.rfind("環境設定(SysEnv.dat)を保存できませんでした。\n", 0), 0u) << told[boxes].text;
        EXPECT_EQ(told[boxes + 1].text.rfind("システムデータ(SysFlag.dat)を保存できませんでした。\n", 0), 0u)
            << told[boxes + 1].text;
        for (size_t i = boxes; i < told.size(); ++i)
            EXPECT_NE(told[i].text.find("以前のファイルはそのまま残っています。"), std::string::npos) << told[i].text;
        EXPECT_EQ(Slurp(SaveFolder() / "SysEnv.dat"), env);
        EXPECT_EQ(Slurp(SaveFolder() / "SysFlag.dat"), flag);
        // Each file once, with its Linux path; a second failure is quiet.
        size_t lines = 0;  // the message box's text goes to stderr too
        for (size_t at = err.find("ziza: cannot save "); at != std::string::npos;
             at = err.find("ziza: cannot save ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 2u) << err;
        EXPECT_NE(err.find(" " + (SaveFolder() / "SysEnv.dat").string() + ";"), std::string::npos) << err;
        EXPECT_NE(err.find(" " + (SaveFolder() / "SysFlag.dat").string() + ";"), std::string::npos) << err;
        for (const auto& e : fs::directory_iterator(SaveFolder()))
            EXPECT_TRUE(e.path().filename() == "SysEnv.dat" || e.path().filename() == "SysFlag.dat") << e.path();
    }
}

// A first write that fails (no earlier file) is told without the line that
// an earlier file is kept; the file that is there is named.
TEST(ConfigManager, AFailedFirstWriteOfASystemFileSaysNothingIsKept) {
    struct Case {
        const char* what;
        const char* told;
        bool flag;  // SysFlag.dat, else SysEnv.dat
    } cases[] = {
        {"SysEnv.dat", "環境設定(SysEnv.dat)を保存できませんでした。\n", false},
        {"SysFlag.dat", "システムデータ(SysFlag.dat)を保存できませんでした。\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        CSsConfigManager config;
        config.Init();
        Banks banks;
        banks.Fill(1);
        gsfake::ExpectMessageBox(IDOK);
        testing::internal::CaptureStderr();
        gsfake::FailNextFileWrite(gsfake::Step::Rename);
        EXPECT_EQ(c.flag ? config.SaveSysFlag(&banks) : config.SaveSysEnv(), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(SaveFolder() / c.what));
        ASSERT_EQ(gsfake::MessageBoxLog().size(), 1u);
        const std::string text = gsfake::MessageBoxLog().back().text;
        EXPECT_EQ(text.rfind(c.told, 0), 0u) << text;
        EXPECT_NE(text.find((SaveFolder() / c.what).string()), std::string::npos) << text;
        EXPECT_EQ(text.find("以前の"), std::string::npos) << text;
    }
}
