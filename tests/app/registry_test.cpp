// The registry key object: typed reads with defaults over the seam.
#include <gtest/gtest.h>

#include <cstring>

#include "base/registry.h"
#include "gsfake/fake.h"

namespace {

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class RegistryKey : public testing::Test {
protected:
    gsfake::Fake fake;
};

}  // namespace

TEST_F(RegistryKey, OpensOrCreatesTheGameKeyAndReadsBack) {
    CGsRegistry reg;
    EXPECT_EQ(reg.Open(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY), 0);  // missing
    EXPECT_EQ(reg.Close(), 0);                                        // nothing open
    EXPECT_EQ(reg.OpenOrCreate(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY), 1);
    EXPECT_EQ(reg.SetDword("WindowPosX", 0xFFFFFF9Cu), 1);
    EXPECT_EQ(reg.SetString("SavePath", "C:\\ゲーム\\表"), 1);
    const unsigned char blob[] = {0, 1, 0x5C, 0xFF};
    EXPECT_EQ(reg.SetBinary("Blob", blob, sizeof blob), 1);
    EXPECT_EQ(reg.Close(), 1);
    EXPECT_EQ(reg.Close(), 0);  // closing a closed key

    CGsRegistry again;
    ASSERT_EQ(again.Open(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY), 1);
    EXPECT_EQ(again.GetDword("WindowPosX", 0), 0xFFFFFF9Cu);
    EXPECT_EQ(static_cast<LONG>(again.GetDword("WindowPosX", 0)), -100);
    DWORD out = 0;
    EXPECT_EQ(again.GetDwordTo("Type", &out, 3), 1);
    EXPECT_EQ(out, 3u);
    char text[64];
    DWORD size = sizeof text;
    EXPECT_EQ(again.GetString("SavePath", text, &size, nullptr), 1);
    EXPECT_STREQ(text, "C:\\ゲーム\\表");
    EXPECT_EQ(size, std::strlen(text) + 1);
    unsigned char bytes[8];
    size = sizeof bytes;
    EXPECT_EQ(again.GetBinary("Blob", bytes, &size), 1);
    EXPECT_EQ(size, sizeof blob);
    EXPECT_EQ(std::memcmp(bytes, blob, sizeof blob), 0);
    EXPECT_EQ(again.DeleteValue("Blob"), 1);
    EXPECT_EQ(again.DeleteValue("Blob"), 0);
    EXPECT_EQ(again.Flush(), 1);
}

TEST_F(RegistryKey, WrongTypesAndShortBuffersGiveTheDefault) {
    gsfake::RegPut(GS_REGISTRY_GAME_KEY, "WindowPosX", REG_SZ, std::string("12", 3));
    gsfake::RegPut(GS_REGISTRY_GAME_KEY, "SavePath", REG_SZ, std::string("C:\\long\\path", 13));
    gsfake::RegPut(GS_REGISTRY_GAME_KEY, "Ext", REG_DWORD, Dword(0x1234));
    gsfake::RegPut(GS_REGISTRY_GAME_KEY, "Raw", REG_SZ, "abc");  // stored without its NUL
    CGsRegistry reg;
    ASSERT_EQ(reg.Open(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY), 1);
    // A string where a DWORD is read: the default, not the text.
    EXPECT_EQ(reg.GetDword("WindowPosX", 77), 77u);
    EXPECT_EQ(reg.GetDword("Missing", 5), 5u);
    // A DWORD where a string is read; a buffer too small: the default.
    char text[8];
    DWORD size = sizeof text;
    EXPECT_EQ(reg.GetString("SavePath", text, &size, "def"), 1);
    EXPECT_STREQ(text, "def");
    size = sizeof text;
    EXPECT_EQ(reg.GetString("Ext", text, &size, "x"), 1);
    EXPECT_STREQ(text, "x");
    size = sizeof text;
    EXPECT_EQ(reg.GetString("Missing", text, &size, nullptr), 0);
    // A default longer than the buffer is cut.
    size = 4;
    EXPECT_EQ(reg.GetString("Missing", text, &size, "abcdef"), 1);
    EXPECT_STREQ(text, "abc");
    // A stored text without its NUL still ends inside the buffer.
    size = sizeof text;
    EXPECT_EQ(reg.GetString("Raw", text, &size, nullptr), 1);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(size, 4u);
    size = 3;
    EXPECT_EQ(reg.GetString("Raw", text, &size, "d"), 1);
    EXPECT_STREQ(text, "d");
    unsigned char bytes[4];
    size = sizeof bytes;
    EXPECT_EQ(reg.GetBinary("Ext", bytes, &size), 0);  // not REG_BINARY
}

TEST_F(RegistryKey, WithoutAKeyEverythingFails) {
    CGsRegistry reg;
    // HKEY_LOCAL_MACHINE has no store: the key cannot be created.
    EXPECT_EQ(reg.OpenOrCreate(HKEY_LOCAL_MACHINE, GS_REGISTRY_GAME_KEY), 0);
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_EQ(reg.GetDword("Type", 3), 0u);  // 0, not the default
    DWORD out = 0;
    EXPECT_EQ(reg.GetDwordTo("Type", &out, 3), 0);
    EXPECT_EQ(out, 3u);  // the default still reaches the caller
    char text[8] = "zzz";
    DWORD size = sizeof text;
    EXPECT_EQ(reg.GetString("SavePath", text, &size, "def"), 0);
    EXPECT_STREQ(text, "def");
    EXPECT_EQ(reg.SetDword("Type", 1), 0);
    EXPECT_EQ(reg.SetString("SavePath", "x"), 0);
    EXPECT_EQ(reg.SetBinary("Blob", "x", 1), 0);
    EXPECT_EQ(reg.DeleteValue("Type"), 0);
    EXPECT_EQ(reg.DeleteKey("Sub"), 0);
    EXPECT_EQ(reg.Flush(), 0);
    EXPECT_EQ(reg.Close(), 0);
}

TEST_F(RegistryKey, AFailedWriteIsReportedAndKeepsTheOldValue) {
    CGsRegistry reg;
    ASSERT_EQ(reg.OpenOrCreate(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY), 1);
    ASSERT_EQ(reg.SetDword("Res", 1), 1);
    gsfake::FailNextFileWrite(gsfake::Step::Fsync);
    EXPECT_EQ(reg.SetDword("Res", 2), 0);
    EXPECT_EQ(reg.GetDword("Res", 0), 1u);
}

TEST_F(RegistryKey, MadeWithNewAndReleased) {
    CGsRegistry* reg = new CGsRegistry;
    EXPECT_EQ(reg->AddRef(), 0);
    ASSERT_EQ(reg->Create(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY), 1);
    EXPECT_EQ(reg->Create(HKEY_CURRENT_USER, "Software\\MURO\\ZIZA\\Sub"), 1);  // closes first
    EXPECT_EQ(reg->Release(), 0);                                               // deletes and closes
}
