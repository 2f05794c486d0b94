// Loading compiled images: the hand-built fixtures (one stored, one packed)
// and a table of damaged images that must be refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "script/arguments.h"
#include "script/script_data.h"

namespace {

// Feeds compiled images to CSsScriptData::LoadImage and checks what it accepts, what it refuses
// and what it leaves behind. Images come either from fixture files or from Parts, whose fields a
// test may alter before Build() lays them out behind a 456-byte header and scrambles the payload.
// Header fields are not scrambled, so tests can patch them in the finished bytes, while damage to
// code or tables has to be done in Parts first. After a successful load the caller owns the code
// block and hands it back through FreeCode.
std::vector<BYTE> ReadFixture(const char* name) {
    std::ifstream f(std::string(ZIZA_SOURCE_DIR) + "/tests/script/fixtures/" + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

// Writes the low byte first, so 0xFF00 becomes the bytes 00 FF.
void Put16(std::vector<BYTE>* b, int v) {
    b->push_back(v & 0xFF);
    b->push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<BYTE>* b, int v) {
    // The cast to unsigned keeps the shifts well defined for negative values; -1 becomes four 0xFF
    // bytes.
    for (int i = 0; i < 4; ++i) b->push_back((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
}
// Overwrites four bytes in place without a bounds check, so the buffer must already reach at + 4.
void Set32(std::vector<BYTE>* b, size_t at, int v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = (static_cast<unsigned>(v) >> (8 * i)) & 0xFF;
}

// The parts of an unpacked image, laid out and scrambled by Build().
struct Parts {
    std::vector<int> positions;
    std::vector<std::pair<int, int>> strings;  // {offset, length}
    std::vector<std::pair<int, int>> labels;   // {name offset, code offset}
    std::vector<BYTE> code;
    std::string stringText;  // NULs included
    std::string labelText;

    // The order is fixed: the three tables of 8-byte records, then the code, then the two texts.
    // For GoodParts this gives 16 + 8 + 8 + 88 + 6 + 6 = 132 bytes, the payload size the fixtures
    // carry.
    std::vector<BYTE> Payload() const {
        std::vector<BYTE> p;
        for (int o : positions) {
            Put32(&p, o);
            Put32(&p, 0);
        }
        for (auto& s : strings) {
            Put32(&p, s.first);
            Put32(&p, s.second);
        }
        for (auto& l : labels) {
            Put32(&p, l.first);
            Put32(&p, l.second);
        }
        p.insert(p.end(), code.begin(), code.end());
        p.insert(p.end(), stringText.begin(), stringText.end());
        p.insert(p.end(), labelText.begin(), labelText.end());
        return p;
    }
    std::vector<BYTE> Build() const {
        std::vector<BYTE> payload = Payload();
        std::vector<BYTE> img(456, 0);
        // Any value but -1 here means that the payload is stored unpacked.
        Set32(&img, 0x14, 0);
        Set32(&img, 0x18, static_cast<int>(payload.size()));
        // The three tables are given as record counts, the code and the texts as byte sizes. The
        // loader can therefore add them up and compare the sum with the payload size at 0x18.
        Set32(&img, 0x24, static_cast<int>(positions.size()));
        Set32(&img, 0x28, static_cast<int>(strings.size()));
        Set32(&img, 0x2C, static_cast<int>(labels.size()));
        Set32(&img, 0x30, static_cast<int>(code.size()));
        Set32(&img, 0x34, static_cast<int>(stringText.size()));
        Set32(&img, 0x38, static_cast<int>(labelText.size()));
        // Each payload byte is XORed with the low eight bits of its own offset, so the key starts
        // again at 0 every 256 bytes. The offset counts from the payload's start, not from the
        // image's.
        for (size_t i = 0; i < payload.size(); ++i) img.push_back(payload[i] ^ static_cast<BYTE>(i));
        return img;
    }
};

// Appends one instruction: a 24-byte header, then the argument blocks, then the end marker.
// Passing false for endMarker leaves the marker out but keeps the length consistent, so the
// missing marker is the sole damage.
void Instruction(std::vector<BYTE>* code, int opcode, int index, std::vector<std::vector<SsToken>> blocks,
                 bool endMarker = true) {
    std::vector<BYTE> args;
    for (auto& t : blocks) {
        // A block is the word 0xFF00, a token count and 8 bytes for each token. A block of four
        // tokens thus takes 4 + 32 = 36 bytes.
        Put16(&args, 0xFF00);
        Put16(&args, static_cast<int>(t.size()));
        for (auto& k : t) {
            Put32(&args, k.type);
            Put32(&args, k.value);
        }
    }
    if (endMarker) Put16(&args, 0xFFF0);
    Put16(code, opcode);
    // The length covers the header as well, so adding it to an instruction's start gives the start
    // of the next.
    Put16(code, 24 + static_cast<int>(args.size()));
    Put16(code, 0);
    Put16(code, index);
    for (int i = 0; i < 16; ++i) code->push_back(0);
    code->insert(code->end(), args.begin(), args.end());
}

// The same program as the fixtures.
Parts GoodParts() {
    // The first instruction takes 24 + 36 + 2 = 62 bytes and the second 24 + 2 = 26. The second
    // therefore starts at 62 and the code ends at 88; many damage cases below rely on these
    // offsets.
    Parts p;
    Instruction(&p.code, 200, 0, {{{1, 3}, {4, 0}, {1, 9}, {4096, 39}}});
    Instruction(&p.code, 9, 1, {});
    p.positions = {0, 62};
    p.strings = {{0, 6}};
    p.labels = {{0, 62}};
    // The explicit length of 6 takes in the literal's NUL, which the loader requires at the end of
    // a record.
    p.stringText = std::string("hello", 6);
    p.labelText = std::string("start", 6);
    return p;
}

// Fits the two fixtures but not a plain Build() result, which leaves the read flag count at 0
// instead of 3.
void ExpectFixtureProgram(CSsScriptData& d, const SsScriptHeader& h, BYTE* code) {
    EXPECT_EQ(h.payloadSize, 132);
    EXPECT_EQ(h.codeBytes, 88);
    EXPECT_EQ(h.readFlagCount, 3);
    int off = -1;
    EXPECT_EQ(d.FindLabel("start", &off), 1);
    EXPECT_EQ(off, 62);
    EXPECT_EQ(d.FindLabel("START", &off), 0);  // names compare with case
    EXPECT_EQ(off, 0);
    EXPECT_EQ(d.GetPosition(1, &off), 1);
    EXPECT_EQ(off, 62);
    EXPECT_EQ(d.GetPosition(2, &off), 0);  // index == count is outside
    EXPECT_EQ(d.GetPosition(-1, &off), 0);
    ASSERT_NE(d.GetStringTextPtr(0), nullptr);
    EXPECT_STREQ(d.GetStringTextPtr(0), "hello");
    EXPECT_EQ(d.GetStringTextPtr(1), nullptr);
    EXPECT_STREQ(d.GetLabelNamePtr(0), "start");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code[0], 200);
    EXPECT_EQ(code[62], 9);
    // Skips the instruction header. SsEvalArg moves the pointer past the block it evaluates, so
    // afterwards it must stand on the end marker. Evaluating the block also stores 9 in integer 3
    // of bank 4, which is checked last.
    const BYTE* arg = code + 24;
    ASSERT_EQ(SsEvalArg(&d, &arg), 1);
    EXPECT_EQ(SsIsArgListEnd(arg), 1);
    int v = 0;
    d.GetIntVar(4, 3, &v);
    EXPECT_EQ(v, 9);
}

}  // namespace

TEST(ScriptImage, HandBuiltStoredAndPackedFixtures) {
    for (const char* name : {"image_plain.bin", "image_packed.bin"}) {
        SCOPED_TRACE(name);
        std::vector<BYTE> img = ReadFixture(name);
        // A fixture that cannot be opened reads as an empty vector, and this stops the test before
        // the load.
        ASSERT_GT(img.size(), 456u);
        CSsScriptData d;
        SsScriptHeader h;
        BYTE* code = nullptr;
        ASSERT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 1) << d.GetLoadError();
        ExpectFixtureProgram(d, h, code);
        CSsScriptData::FreeCode(code);
    }
}

TEST(ScriptImage, BuilderMatchesFixtureAndAnyOtherFlagIsStored) {
    std::vector<BYTE> built = GoodParts().Build();
    std::vector<BYTE> fixture = ReadFixture("image_plain.bin");
    // Build() leaves this header field, the read flag count, at 0, so it has to be set before the
    // bytes can match.
    Set32(&built, 0x40, 3);
    EXPECT_EQ(built, fixture);
    Set32(&built, 0x14, 5);  // not -1: stored as is
    CSsScriptData d;
    SsScriptHeader h;
    BYTE* code = nullptr;
    ASSERT_EQ(d.LoadImage(built.data(), built.size(), &h, &code), 1) << d.GetLoadError();
    CSsScriptData::FreeCode(code);
}

TEST(ScriptImage, DuplicateLabelsLowerIndexWins) {
    Parts p = GoodParts();
    // Both labels use the name at offset 0, and both targets are instruction starts, so the image
    // is valid. Finding 62 rather than 0 shows that record 0 was chosen.
    p.labels = {{0, 62}, {0, 0}};
    std::vector<BYTE> img = p.Build();
    CSsScriptData d;
    SsScriptHeader h;
    BYTE* code = nullptr;
    ASSERT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 1) << d.GetLoadError();
    int off = -1;
    EXPECT_EQ(d.FindLabel("start", &off), 1);
    EXPECT_EQ(off, 62);
    CSsScriptData::FreeCode(code);
}

// Text tokens that name no record of the string table are no damage: the
// image loads and such a token evaluates to the empty text.
TEST(ScriptImage, TextTokensOutsideTheStringTableGiveTheEmptyText) {
    // The table has one record, so 1 is the first index outside it.
    for (int index : {1, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(index);
        Parts p = GoodParts();
        p.code.clear();
        // The last block names a real record, which shows that the bad tokens before it do not
        // disturb later arguments.
        Instruction(&p.code, 445, 0, {{{16, index}}, {{256, index}}, {{16, 0}}});
        // This code is 24 + 3 * 12 + 2 = 62 bytes long, so the old offset 62 would now be the
        // code's end and the image would be refused for that instead.
        p.positions = {0};
        p.labels = {{0, 0}};
        std::vector<BYTE> img = p.Build();
        CSsScriptData d;
        SsScriptHeader h;
        BYTE* code = nullptr;
        ASSERT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 1) << d.GetLoadError();
        const BYTE* arg = code + 24;
        std::string text = "x";
        for (const char* want : {"", "", "hello"}) {
            ASSERT_EQ(SsEvalArg(&d, &arg), 1);
            ASSERT_EQ(d.GetStringResult(&text), 1);
            EXPECT_EQ(text, want);
        }
        EXPECT_EQ(SsIsArgListEnd(arg), 1);
        CSsScriptData::FreeCode(code);
    }
}

TEST(ScriptImage, DamagedImagesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Parts*)> parts;              // damage before building
        std::function<void(std::vector<BYTE>*)> bytes;  // damage after
        const char* reason;                             // part of the report
    };
    // Within the good code, bytes 2 and 3 hold the first instruction's length, byte 26 its block's
    // token count, byte 60 its end marker, and byte 64 the second instruction's length. Setting
    // that last one to 27 asks for one byte more than the 26 that remain.
    const Case cases[] = {
        {"shorter than the header", nullptr, [](auto* b) { b->resize(455); }, "shorter"},
        {"negative count", nullptr, [](auto* b) { Set32(b, 0x28, -1); }, "negative"},
        {"negative payload", nullptr, [](auto* b) { Set32(b, 0x18, -4); }, "negative"},
        {"payload past the entry", nullptr, [](auto* b) { b->pop_back(); }, "runs past the image"},
        {"parts do not add up", nullptr, [](auto* b) { Set32(b, 0x34, 5); }, "add up"},
        {"huge counts wrap nothing", nullptr,
         [](auto* b) {
             // At 8 bytes a record these counts overflow 32 bits, so the sizes must be summed in a
             // wider type or checked beforehand.
             Set32(b, 0x24, 0x7FFFFFFF);
             Set32(b, 0x28, 0x7FFFFFFF);
         },
         "add up"},
        {"packed past the entry", nullptr,
         [](auto* b) {
             Set32(b, 0x14, -1);
             Set32(b, 0x1C, 100000);
         },
         "runs past the image"},
        {"packed stream too short", nullptr,
         [](auto* b) {
             // Ten bytes do lie inside the image, so the range check passes and the unpacking
             // itself has to fail.
             Set32(b, 0x14, -1);
             Set32(b, 0x1C, 10);
         },
         "unpack"},
        {"no code",
         [](Parts* p) {
             // The positions and labels go too, so that offsets into the missing code cannot be
             // what gets reported.
             p->code.clear();
             p->positions.clear();
             p->labels.clear();
         },
         nullptr, "no code"},
        {"length 0",
         [](Parts* p) {
             // An instruction of length 0 would keep a walk through the code on the same spot
             // forever.
             p->code[2] = 0;
             p->code[3] = 0;
         },
         nullptr, "under 24"},
        {"length 23", [](Parts* p) { p->code[2] = 23; }, nullptr, "under 24"},
        {"length past the code", [](Parts* p) { p->code[62 + 2] = 27; }, nullptr, "runs past the end of the code"},
        {"header cut by the code end",
         [](Parts* p) {
             // Leaves 10 bytes of the second 24-byte header. The position and label move to 0 so
             // that they stay valid.
             p->code.resize(62 + 10);
             p->positions = {0};
             p->labels = {{0, 0}};
         },
         nullptr, "header runs past"},
        {"block past the instruction", [](Parts* p) { p->code[26] = 9; }, nullptr, "runs past the instruction"},
        {"block of no tokens", [](Parts* p) { p->code[26] = 0; }, nullptr, "no tokens"},
        {"no end marker",
         [](Parts* p) {
             p->code.clear();
             // Without its marker the first instruction takes 24 + 4 + 8 = 36 bytes, hence the new
             // offsets.
             Instruction(&p->code, 200, 0, {{{1, 3}}}, false);
             Instruction(&p->code, 9, 1, {});
             p->positions = {0, 36};
             p->labels = {{0, 36}};
         },
         nullptr, "end marker"},
        {"junk after the blocks", [](Parts* p) { p->code[60] = 0x34; }, nullptr, "neither an argument block"},
        {"label inside an instruction",
         [](Parts* p) {
             p->labels = {{0, 30}};
         },
         nullptr, "not the start of an instruction"},
        {"label at the code end",
         [](Parts* p) {
             // 88 is the code size, one past the last byte, and no instruction starts there.
             p->labels = {{0, 88}};
         },
         nullptr, "not the start of an instruction"},
        {"label name outside its text",
         [](Parts* p) {
             p->labels = {{6, 0}};
         },
         nullptr, "not a terminated name"},
        {"label text without NUL", [](Parts* p) { p->labelText = "starts"; }, nullptr, "not a terminated name"},
        {"position inside an instruction",
         [](Parts* p) {
             // 61 is the last byte of the first instruction, one short of a valid start.
             p->positions = {0, 61};
         },
         nullptr, "position 1"},
        {"string record past its text",
         [](Parts* p) {
             // Offset 1 plus length 6 reaches 7, past the 6 bytes of text.
             p->strings = {{1, 6}};
         },
         nullptr, "string 0"},
        {"string record without NUL",
         [](Parts* p) {
             // Five bytes cover "hello" without its NUL, so a record's length has to count the
             // terminator.
             p->strings = {{0, 5}};
         },
         nullptr, "string 0"},
        {"string record of length 0",
         [](Parts* p) {
             p->strings = {{0, 0}};
         },
         nullptr, "string 0"},
    };

    // A refused image leaves the previous image's tables in place.
    std::vector<BYTE> good = GoodParts().Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts p = GoodParts();
        if (c.parts) c.parts(&p);
        std::vector<BYTE> img = p.Build();
        if (c.bytes) c.bytes(&img);
        CSsScriptData d;
        SsScriptHeader h;
        BYTE* code = nullptr;
        // The good image is loaded first, so that the refused one has tables it could wrongly
        // replace.
        ASSERT_EQ(d.LoadImage(good.data(), good.size(), &h, &code), 1);
        CSsScriptData::FreeCode(code);
        code = nullptr;
        // The pattern makes a write to the caller's header visible: after a refusal payloadSize
        // must still read 0x5A5A5A5A.
        std::memset(&h, 0x5A, sizeof h);
        EXPECT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 0);
        EXPECT_EQ(code, nullptr);
        EXPECT_EQ(h.payloadSize, 0x5A5A5A5A);
        EXPECT_NE(std::string(d.GetLoadError()).find(c.reason), std::string::npos) << d.GetLoadError();
        int off = 0;
        // The label still resolves to 62, so the loader must finish its checks before it replaces
        // the tables.
        EXPECT_EQ(d.FindLabel("start", &off), 1);
        EXPECT_EQ(off, 62);
    }
}
