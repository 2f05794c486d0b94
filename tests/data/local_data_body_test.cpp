// Save-slot bodies and files: the byte layout, the two readers, damaged
// files, failed writes, and writes in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/config_manager.h"
#include "data/local_data_body.h"
#include "data/lzss.h"
#include "gsfake/fake.h"
#include "win32/crt.h"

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
uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Block 0 of a file whose blocks are {n, 0, 700} grown so that the raw
// size is `raw`, with enough (undecodable) packed bytes to give it.
void LargeRawSize(Bytes& b, uint32_t raw) {
    const uint32_t packed = raw / 8;
    b.resize(b.size() - Get32(b, 48) + packed);
    Put32(b, 48, packed);
    Put32(b, 64, raw - 700);
    Put32(b, 44, raw);
}

fs::path SaveFolder() { return fs::path(gsfake::TempRoot()) / "program" / "SAVE"; }

// A block of `n` bytes that packs well but not trivially.
Bytes Pattern(int n, int seed) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 7) * seed + (i % 5 == 0 ? i : 0));
    return b;
}

struct BodySpec {
    const char* name;
    std::vector<int> blockSizes;
    int thumbnailSize;
};

void Fill(const BodySpec& spec, CSsLocalDataBody* body) {
    uint32_t flags = 0;
    for (size_t i = 0; i < spec.blockSizes.size(); ++i) {
        const Bytes b = Pattern(spec.blockSizes[i], static_cast<int>(i) + 3);
        body->AddBlock(b.data(), spec.blockSizes[i]);
        flags |= 1u << i;
    }
    body->SetFlags(flags);
    for (int w = 0; w < 12; ++w) body->SetWord(w, 2000 + 17 * w);
    body->SetCaption("第一章　はじまり");
    body->m_reserved[5] = 0;  // stays zero
    if (spec.thumbnailSize > 0) {
        const Bytes t = Pattern(spec.thumbnailSize, 11);
        body->SetThumbnail(t.data(), spec.thumbnailSize);
    }
}

Bytes BlockBytes(const CSsLocalDataBody& body, int i) {
    const SsLocalDataBlock* b = body.GetBlock(i);
    if (!b || b->size == 0) return {};
    return Bytes(b->data.get(), b->data.get() + b->size);
}

void ExpectSameBody(const CSsLocalDataBody& a, const CSsLocalDataBody& b) {
    EXPECT_EQ(std::memcmp(a.m_flags, b.m_flags, sizeof a.m_flags), 0);
    EXPECT_EQ(std::memcmp(a.m_description, b.m_description, sizeof a.m_description), 0);
    EXPECT_EQ(std::memcmp(a.m_caption, b.m_caption, sizeof a.m_caption), 0);
    EXPECT_EQ(std::memcmp(a.m_reserved, b.m_reserved, sizeof a.m_reserved), 0);
    ASSERT_EQ(a.GetThumbnailSize(), b.GetThumbnailSize());
    if (a.GetThumbnailSize() > 0) {
        EXPECT_EQ(std::memcmp(a.GetThumbnail(), b.GetThumbnail(), static_cast<size_t>(a.GetThumbnailSize())), 0);
    }
    ASSERT_EQ(a.GetBlockCount(), b.GetBlockCount());
    for (int i = 0; i < a.GetBlockCount(); ++i) EXPECT_EQ(BlockBytes(a, i), BlockBytes(b, i)) << "block " << i;
}

}  // namespace

// The file of each body, field by field, and both readers on it.
TEST(LocalDataBody, FileLayoutAndReadBack) {
    const BodySpec specs[] = {
        {"no blocks", {}, 0},
        {"no blocks, thumbnail", {}, 300},
        {"blocks, no thumbnail", {17412, 11520, 12}, 0},
        {"blocks and thumbnail", {17412, 0, 40000, 13 + 20}, 45494},
        {"eight blocks", {1, 2, 3, 4, 5, 6, 7, 8}, 54},
    };
    for (const BodySpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        gsfake::Fake fake;
        CSsConfigManager config;
        config.Init();
        CSsLocalDataBody body;
        Fill(spec, &body);
        ASSERT_EQ(config.SaveLocalData(&body, 7), 1);
        const Bytes file = Slurp(SaveFolder() / "data007.sav");

        const size_t count = spec.blockSizes.size();
        uint32_t raw = 0;
        for (int n : spec.blockSizes) raw += static_cast<uint32_t>(n);
        ASSERT_GE(file.size(), 64 + 4 * count + 452);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ZIZA LocalData");
        for (size_t at = 14; at < 32; ++at) EXPECT_EQ(file[at], 0) << at;
        EXPECT_EQ(Get32(file, 32), count);
        EXPECT_EQ(Get32(file, 36), 0u);
        EXPECT_LT(Get32(file, 40), 256u);
        EXPECT_EQ(Get32(file, 44), raw);
        const uint32_t packed = Get32(file, 48);
        EXPECT_EQ(Get32(file, 52), 0u);
        for (size_t at = 56; at < 64; ++at) EXPECT_EQ(file[at], 0) << at;
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(Get32(file, 64 + 4 * i), static_cast<uint32_t>(spec.blockSizes[i]));
        const size_t areas = 64 + 4 * count;
        EXPECT_EQ(Get32(file, areas), body.GetFlags());
        EXPECT_EQ(Get32(file, areas + 64 + 4 * 11), static_cast<uint32_t>(2000 + 17 * 11));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + areas + 192), "第一章　はじまり");
        for (size_t at = areas + 320; at < areas + 448; ++at) EXPECT_EQ(file[at], 0) << at;
        EXPECT_EQ(Get32(file, areas + 448), static_cast<uint32_t>(spec.thumbnailSize));
        const size_t data = areas + 452 + static_cast<size_t>(spec.thumbnailSize);
        EXPECT_EQ(file.size(), data + packed);
        if (raw == 0) {
            EXPECT_EQ(packed, 0u);
        } else {
            // The packed bytes unscrambled are the LZSS stream of the blocks.
            Bytes stream(file.begin() + static_cast<long>(data), file.end());
            CSsConfigManager::ScramblePacked(stream.data(), stream.size(), static_cast<uint8_t>(Get32(file, 40)));
            Bytes all;
            for (int i = 0; i < body.GetBlockCount(); ++i) {
                const Bytes b = BlockBytes(body, i);
                all.insert(all.end(), b.begin(), b.end());
            }
            Bytes out(all.size());
            EXPECT_EQ(CGsLZSS::DecodeExact(stream.data(), stream.size(), out.data(), out.size()), 1);
            EXPECT_EQ(out, all);
        }

        CSsLocalDataBody whole;
        ASSERT_EQ(config.LoadLocalData(&whole, 7), 1);
        ExpectSameBody(body, whole);

        CSsLocalDataBody info;
        info.AddBlock("x", 1);
        ASSERT_EQ(config.LoadLocalDataInfo(7, &info), 1);
        EXPECT_EQ(info.GetBlockCount(), 1);  // blocks are not read
        EXPECT_EQ(std::memcmp(info.m_description, body.m_description, sizeof body.m_description), 0);
        EXPECT_STREQ(info.GetCaption(), body.GetCaption());
        EXPECT_EQ(info.GetThumbnailSize(), spec.thumbnailSize);
    }
}

// A clone shares its blocks' bytes with the body it was made from (a save
// under the lock writes one while the lock's body stays), and the file built
// while letting a body's bytes go as they are gathered is the file built
// from it, the block sizes kept.
TEST(LocalDataBody, ClonesShareBlocksAndAReleasingBuildMakesTheSameFile) {
    const BodySpec spec{"blocks and thumbnail", {17412, 0, 40000, 33}, 300};
    CSsLocalDataBody body;
    Fill(spec, &body);
    std::unique_ptr<CSsLocalDataBody> clone = body.Clone();
    ExpectSameBody(body, *clone);
    for (int i = 0; i < body.GetBlockCount(); ++i)
        EXPECT_EQ(clone->GetBlock(i)->data.get(), body.GetBlock(i)->data.get()) << "block " << i;
    const Bytes file = SsLocalData::Build(body, 0x5A);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(SsLocalData::BuildReleasing(clone.get(), 0x5A), file);
    for (int i = 0; i < clone->GetBlockCount(); ++i) {
        EXPECT_EQ(clone->GetBlock(i)->data, nullptr) << "block " << i;
        EXPECT_EQ(clone->GetBlock(i)->size, spec.blockSizes[size_t(i)]) << "block " << i;
    }
    clone.reset();
    CSsLocalDataBody again;
    Fill(spec, &again);
    ExpectSameBody(body, again);  // the body keeps its own bytes
    EXPECT_EQ(SsLocalData::Build(body, 0x5A), file);
}

// Slot numbers give "dataNNN.sav" with at least three digits; a slot that
// does not exist reads as 0 from both readers.
TEST(LocalDataBody, SlotNamesAndMissingSlots) {
    gsfake::Fake fake;
    CSsConfigManager config;
    config.Init();
    CSsLocalDataBody body;
    body.SetCaption("c");
    for (int slot : {0, 7, 102, 1000}) ASSERT_EQ(config.SaveLocalData(&body, slot), 1);
    for (const char* name : {"data000.sav", "data007.sav", "data102.sav", "data1000.sav"})
        EXPECT_TRUE(fs::exists(SaveFolder() / name)) << name;
    EXPECT_EQ(SsLocalData::SlotPath("C:\\g\\SAVE", 5), "C:\\g\\SAVE\\data005.sav");
    CSsLocalDataBody out;
    EXPECT_EQ(config.LoadLocalData(&out, 8), 0);
    EXPECT_EQ(config.LoadLocalDataInfo(8, &out), 0);
}

// A slot without a thumbnail leaves the one the body holds; the caption's
// last byte becomes NUL; the info reader wants the signature, the full
// reader does not compare it.
TEST(LocalDataBody, ThumbnailCaptionAndSignature) {
    gsfake::Fake fake;
    CSsConfigManager config;
    config.Init();
    CSsLocalDataBody body;
    std::memset(body.m_caption, 'A', sizeof body.m_caption);  // no NUL
    const Bytes block = Pattern(100, 5);
    body.AddBlock(block.data(), 100);
    ASSERT_EQ(config.SaveLocalData(&body, 3), 1);

    CSsLocalDataBody out;
    out.SetThumbnail("BMold", 5);
    ASSERT_EQ(config.LoadLocalData(&out, 3), 1);
    EXPECT_EQ(out.GetThumbnailSize(), 5);
    EXPECT_EQ(std::memcmp(out.GetThumbnail(), "BMold", 5), 0);
    EXPECT_EQ(std::strlen(out.GetCaption()), 127u);

    Bytes file = Slurp(SaveFolder() / "data003.sav");
    std::memcpy(file.data(), "ZIZA Other", 11);
    Spit(SaveFolder() / "data003.sav", file);
    CSsLocalDataBody info, whole;
    EXPECT_EQ(config.LoadLocalDataInfo(3, &info), 0);
    EXPECT_EQ(config.LoadLocalData(&whole, 3), 1);
    EXPECT_EQ(BlockBytes(whole, 0), block);
}

// A new scramble byte each save: the files differ, the bodies read equal;
// neither save draws on the game's random numbers.
TEST(LocalDataBody, TwoSavesDifferInScrambleAndReadEqual) {
    gsfake::Fake fake;
    CSsConfigManager config;
    config.Init();
    CSsLocalDataBody body;
    Fill({"", {5000, 300}, 40}, &body);
    GsSrand(1);
    const int gameDraw = GsRand();
    GsSrand(1);
    ASSERT_EQ(config.SaveLocalData(&body, 1), 1);
    const Bytes first = Slurp(SaveFolder() / "data001.sav");
    ASSERT_EQ(config.SaveLocalData(&body, 1), 1);
    const Bytes second = Slurp(SaveFolder() / "data001.sav");
    EXPECT_EQ(GsRand(), gameDraw);
    ASSERT_NE(Get32(second, 40), Get32(first, 40));
    EXPECT_NE(first, second);
    CSsLocalDataBody a, b;
    ASSERT_EQ(SsLocalData::Parse(first.data(), first.size(), &a), 1);
    ASSERT_EQ(SsLocalData::Parse(second.data(), second.size(), &b), 1);
    ExpectSameBody(a, b);
    ExpectSameBody(body, a);
}

// Damaged files are refused by the reader that reaches the damage, and the
// body they were read into stays as it was.
TEST(LocalDataBody, DamagedFilesAreRefused) {
    CSsLocalDataBody body;
    Fill({"", {2000, 0, 700}, 60}, &body);
    const Bytes good = SsLocalData::Build(body, 0x5A);
    ASSERT_FALSE(good.empty());
    const size_t areas = 64 + 12;
    const size_t thumbWord = areas + 448;
    const size_t data = thumbWord + 4 + 60;

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool infoRefuses;  // the descriptive part shows the damage
    };
    const Case cases[] = {
        {"cut in the header", [](Bytes& b) { b.resize(40); }, true},
        {"cut in the sizes", [](Bytes& b) { b.resize(70); }, true},
        {"cut in the areas", [&](Bytes& b) { b.resize(areas + 200); }, true},
        {"cut in the thumbnail size", [&](Bytes& b) { b.resize(thumbWord + 2); }, true},
        {"cut in the thumbnail", [&](Bytes& b) { b.resize(thumbWord + 30); }, true},
        {"cut in the packed bytes", [&](Bytes& b) { b.resize(data + 10); }, true},
        {"one packed byte short", [](Bytes& b) { b.pop_back(); }, true},
        {"count 9", [](Bytes& b) { Put32(b, 32, 9); }, true},
        {"count negative", [](Bytes& b) { Put32(b, 32, 0xFFFFFFFFu); }, true},
        {"block size negative",
         [](Bytes& b) {
             Put32(b, 64, 0xFFFFFFF0u);
             Put32(b, 68, 2016);
         },
         true},
        {"block sizes past the raw size", [](Bytes& b) { Put32(b, 68, 1); }, true},
        {"raw size off by one", [](Bytes& b) { Put32(b, 44, 2701); }, true},
        {"raw size and a block one larger",
         [](Bytes& b) {
             Put32(b, 44, 2701);
             Put32(b, 72, 701);
         },
         false},
        {"thumbnail past the end", [&](Bytes& b) { Put32(b, thumbWord, 0x7FFFFFF0u); }, true},
        {"thumbnail negative", [&](Bytes& b) { Put32(b, thumbWord, 0x80000000u); }, true},
        {"packed size past the end", [](Bytes& b) { Put32(b, 48, Get32(b, 48) + 1); }, true},
        {"packed size huge", [](Bytes& b) { Put32(b, 48, 0x7FFFFFFFu); }, true},
        {"packed bytes without raw size",
         [](Bytes& b) {
             Put32(b, 64, 0);
             Put32(b, 72, 0);
             Put32(b, 44, 0);
         },
         true},
        // The raw size is allocated before decoding: it must be one a save
        // can have and one the packed bytes can give (144 bytes for 17).
        {"raw size 2 GiB",
         [](Bytes& b) {
             Put32(b, 64, 0x7FFFF000u - 700);
             Put32(b, 44, 0x7FFFF000u);
         },
         true},
        {"raw size above what the packed bytes give",
         [](Bytes& b) {
             const uint32_t most = (Get32(b, 48) * 144 + 16) / 17;
             Put32(b, 64, most + 1 - 700);
             Put32(b, 44, most + 1);
         },
         true},
        {"raw size of the largest body", [](Bytes& b) { LargeRawSize(b, kSsBodyMaxRawSize); }, false},
        {"raw size one above the largest body", [](Bytes& b) { LargeRawSize(b, kSsBodyMaxRawSize + 1); }, true},
        {"bad LZSS: the stream cut short",
         [](Bytes& b) {
             Put32(b, 48, Get32(b, 48) - 3);
             b.resize(b.size() - 3);
         },
         false},
        {"bad LZSS: too many bytes",
         [](Bytes& b) {  // a flag byte and one more literal, scrambled as the rest
             const uint32_t k = Get32(b, 48);
             b.push_back(static_cast<uint8_t>(0xFF ^ (0x5A & k)));
             b.push_back(static_cast<uint8_t>(0x41 ^ (0x5A & (k + 1))));
             Put32(b, 48, k + 2);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad);
        CSsLocalDataBody out;
        out.SetCaption("before");
        out.SetThumbnail("BM", 2);
        out.AddBlock("keep", 4);
        EXPECT_EQ(SsLocalData::Parse(bad.data(), bad.size(), &out), 0);
        EXPECT_EQ(SsLocalData::ParseInfo(bad.data(), bad.size(), bad.size(), &out, nullptr, true),
                  c.infoRefuses ? 0 : 1);
        if (c.infoRefuses) {
            EXPECT_STREQ(out.GetCaption(), "before");
            EXPECT_EQ(out.GetThumbnailSize(), 2);
        }
        EXPECT_EQ(out.GetBlockCount(), 1);
        EXPECT_EQ(BlockBytes(out, 0), (Bytes{'k', 'e', 'e', 'p'}));
    }
    CSsLocalDataBody out;
    EXPECT_EQ(SsLocalData::Parse(good.data(), good.size(), &out), 1);
    ExpectSameBody(body, out);
}

// A write that fails at any step keeps the old slot whole, returns 0 and is
// reported once; no temp file stays behind.
TEST(LocalDataBody, FailedWriteKeepsTheOldSlot) {
    for (gsfake::Step step : {gsfake::Step::Open, gsfake::Step::Write, gsfake::Step::Fsync, gsfake::Step::Rename}) {
        gsfake::Fake fake;
        CSsConfigManager config;
        config.Init();
        CSsLocalDataBody body;
        Fill({"", {1000}, 20}, &body);
        ASSERT_EQ(config.SaveLocalData(&body, 4), 1);
        const Bytes old = Slurp(SaveFolder() / "data004.sav");
        body.SetCaption("newer");
        testing::internal::CaptureStderr();
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(config.SaveLocalData(&body, 4), 0);
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(config.SaveLocalData(&body, 4), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("data004.sav"), std::string::npos) << err;
        EXPECT_EQ(Slurp(SaveFolder() / "data004.sav"), old);
        for (const auto& e : fs::directory_iterator(SaveFolder()))
            EXPECT_TRUE(e.path().filename() == "data004.sav") << e.path();
    }
}

// A write in flight gives the bytes of the write made at once with the same
// scramble byte (drawn when the save is made, in the order of the saves: two
// managers' first saves draw the same),
// each of its bodies a copy; a failed one keeps the old file, reports once
// on stderr and answers 0.
TEST(LocalDataBody, AWriteInFlightGivesTheBytesOfTheWriteMadeAtOnce) {
    const BodySpec specs[] = {{"blocks and thumbnail", {5000, 0, 300}, 40}, {"no blocks", {}, 0}};
    for (const BodySpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        gsfake::Fake fake;
        CSsConfigManager config;
        config.Init();
        CSsLocalDataBody body;
        Fill(spec, &body);
        body.m_reserved[5] = 7;   // every area goes with the copy
        CSsConfigManager direct;  // its first save's scramble byte is config's
        direct.Init();
        ASSERT_EQ(direct.SaveLocalData(&body, 1), 1);
        const int ticket = config.StartSaveLocalData(body.Clone(), 2);
        ASSERT_GT(ticket, 0);
        EXPECT_EQ(config.SaveResult(ticket, true), 1);
        EXPECT_EQ(config.SavesInFlight(), 0u);
        const Bytes atOnce = Slurp(SaveFolder() / "data001.sav");
        EXPECT_EQ(Slurp(SaveFolder() / "data002.sav"), atOnce);

        testing::internal::CaptureStderr();
        gsfake::FailNextFileWrite(gsfake::Step::Rename);
        body.SetCaption("newer");
        const int failing = config.StartSaveLocalData(body.Clone(), 2);
        EXPECT_EQ(config.SaveResult(failing, true), 0);
        EXPECT_EQ(config.SaveResult(failing, true), 0);  // answered once: asked again, a failure
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("data002.sav"), std::string::npos) << err;
        EXPECT_EQ(Slurp(SaveFolder() / "data002.sav"), atOnce);
    }
}
