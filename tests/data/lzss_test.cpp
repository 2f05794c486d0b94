/*
 * Tests the CGsLZSS codec against a small packed format: a flag byte announces up to eight items,
 * lowest bit first, where a set bit means a literal and a clear bit a two-byte reference into a
 * zero-filled ring of 4,096 bytes. Hand-built streams pin down the plain Decode, which then serves
 * as the yardstick for the exact decode and the decode in pieces. The encoder is checked by pinned
 * bytes, by round trips and against PlainTreeEncoder, a byte-by-byte encoder whose output it must
 * equal. Random inputs come from generators with fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/lzss.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer has the codec's own worst-case size, so a negative result is a test failure here. The
// helper then goes on with an empty stream instead of resizing by a negative number, and the
// caller's comparison fails too.
Bytes Encode(const Bytes& in) {
    Bytes out(CGsLZSS::MaxPackedSize(in.size()));
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    int n = codec->Encode(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(out.size()));
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

Bytes Literals(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes of a stream of literals 'a', 'b', ... (count of them), written in
// groups of eight, as the first part of hand-built streams.
Bytes LiteralRun(int count, uint8_t lastFlagsExtra, std::vector<uint8_t> tail) {
    Bytes s;
    int done = 0;
    while (count - done >= 8) {
        s.push_back(0xFF);
        for (int i = 0; i < 8; ++i) s.push_back(static_cast<uint8_t>('a' + done++));
    }
    int rest = count - done;
    // The low `rest` bits mark the remaining literals; the bits above them stay clear unless
    // lastFlagsExtra sets them, so the tail begins with a reference. For 21 literals the flag
    // bytes are 0xFF, 0xFF and 0x1F. When count is a multiple of eight this is a new flag byte
    // with no literals, and the tail supplies its first item.
    s.push_back(static_cast<uint8_t>(((1u << rest) - 1) | lastFlagsExtra));
    for (int i = 0; i < rest; ++i) s.push_back(static_cast<uint8_t>('a' + done++));
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
}

}  // namespace

// Hand-built streams (not produced by our encoder) with what they decode to.
TEST(Lzss, DecodesHandBuiltStreams) {
    struct Case {
        const char* what;
        Bytes stream;
        Bytes expected;
    };
    // A reference holds the low eight bits of the ring position, then the top four bits beside the
    // length minus 3. So 0xEE, 0xF7 is position 0xFEE = 4,078, where output starts, with length
    // 10: one 'x' becomes eleven. In the wrap case 'a' to 'r' fill 4,078-4,095 and 's', 't', 'u'
    // go to 0-2, so 0xFE, 0xF2 copies five bytes from 4,094: "qrstu".
    const Case cases[] = {
        {"reference to position 0 reads the zero-filled ring", {0x00, 0x00, 0x00}, Bytes(3, 0)},
        {"reference into 4,078-4,095 before they are written reads zeros", {0x00, 0xF0, 0xFF}, Bytes(18, 0)},
        {"literals then a reference that overlaps its own output", {0x01, 'x', 0xEE, 0xF7}, Bytes(11, 'x')},
        {"reference at 4,094 of length 5 wraps to 0, 1, 2", LiteralRun(21, 0x00, {0xFE, 0xF2}),
         Literals("abcdefghijklmnopqrstuqrstu")},
        {"empty source", {}, {}},
        {"source ends after a flag byte", {0x01}, {}},
        {"source ends inside the items of a group", {0x07, 'A', 'B'}, Literals("AB")},
        {"source ends after the first byte of a reference", {0x01, 'A', 0x00}, Literals("A")},
        {"a final flag byte may announce fewer than 8 items",
         {0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x01, '9'},
         Literals("123456789")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0xCC filling beyond the expected bytes shows any write past the end of the output;
        // it also leaves the decoder more room than it needs, so stopping is due to the source and
        // not to the capacity.
        Bytes out(c.expected.size() + 64, 0xCC);
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        int produced = -1;
        EXPECT_EQ(codec->Decode(c.stream.data(), out.data(), static_cast<int>(c.stream.size()),
                                static_cast<int>(out.size()), &produced),
                  1);
        // This has to stop the test on a mismatch, because the lines below use `produced` as an
        // iterator offset and an index.
        ASSERT_EQ(produced, static_cast<int>(c.expected.size()));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + produced), c.expected);
        EXPECT_EQ(out[static_cast<size_t>(produced)], 0xCC);
        // A stream cut inside a group or a reference still counts as exact, as long as the items
        // that are complete add up to the requested size.
        EXPECT_EQ(CGsLZSS::DecodeExact(c.stream.data(), c.stream.size(), out.data(), c.expected.size()), 1);
    }
}

// Output never passes the destination's capacity; the overflow is reported
// and an exact decode refuses both longer and shorter results.
TEST(Lzss, DecodeStopsAtTheCapacity) {
    // In 0x02 bit 0 is clear and bit 1 set: first the reference 0x00, 0x0F, position 0 with length
    // 15 + 3 = 18, then the literal.
    const Bytes stream = {0x02, 0x00, 0x0F, 'z'};  // 18 zeros, then 'z'
    struct Case {
        int capacity;
        int result;
        int produced;
    };
    // Capacity 5 cuts the reference in the middle and keeps the five bytes that fit. Capacity 18
    // holds the whole reference but still reports 0, since the literal has no room; 19 is the
    // first that succeeds. `produced` is the number of bytes written, even on failure.
    const Case cases[] = {{0, 0, 0}, {5, 0, 5}, {18, 0, 18}, {19, 1, 19}, {40, 1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        Bytes out(static_cast<size_t>(c.capacity) + 8, 0xCC);
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        int produced = -1;
        EXPECT_EQ(codec->Decode(stream.data(), out.data(), static_cast<int>(stream.size()), c.capacity, &produced),
                  c.result);
        EXPECT_EQ(produced, c.produced);
        for (size_t i = static_cast<size_t>(c.capacity); i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC);
    }
    Bytes out(32);
    EXPECT_EQ(CGsLZSS::DecodeExact(stream.data(), stream.size(), out.data(), 19), 1);
    // Here 18 is too small for the stream and 20 too large; a spare byte, which the plain decode
    // accepts, is a refusal for the exact one.
    EXPECT_EQ(CGsLZSS::DecodeExact(stream.data(), stream.size(), out.data(), 18), 0);
    EXPECT_EQ(CGsLZSS::DecodeExact(stream.data(), stream.size(), out.data(), 20), 0);
}

// Pinned encodings worked out by hand from the algorithm.
TEST(Lzss, EncodesKnownInputsToKnownBytes) {
    struct Case {
        const char* what;
        Bytes input;
        Bytes expected;
    };
    // In the repeat case three literals set flag bits 0-2, giving 0x07. The remaining nine bytes
    // repeat from ring position 4,078 = 0xFEE, overlapping themselves, so the reference is 0xEE
    // and 0xF0 | (9 - 3) = 0xF6.
    const Case cases[] = {
        {"one byte is a flag byte and the literal", {0x41}, {0x01, 0x41}},
        {"a repeat refers back to the earlier copy", Literals("abcabcabcabc"), {0x07, 'a', 'b', 'c', 0xEE, 0xF6}},
        {"empty input", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encode(c.input), c.expected);
    }
    // 18 zero bytes at the start become one reference into the zero ring.
    Bytes zeros = Encode(Bytes(18, 0));
    ASSERT_EQ(zeros.size(), 3u);
    // Only the flag and the length nibble (18 - 3 = 15) are checked. Many ring positions hold
    // zeros, so the position chosen is left open here.
    EXPECT_EQ(zeros[0], 0x00);
    EXPECT_EQ(zeros[2] & 0x0F, 0x0F);
}

// Round trips of random and structured data; the encoder is deterministic
// (a reused codec and a fresh one give the same bytes) and within its bound.
TEST(Lzss, RoundTripsAndIsDeterministic) {
    std::mt19937 rng(7);
    auto random = [&](size_t n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    };
    auto text = [&](size_t n) {
        static const char* words[] = {"the ", "ring ", "of ", "4096 ", "bytes ", "\x82\xa0", "\r\n"};
        Bytes b;
        while (b.size() < n) {
            const char* w = words[rng() % 7];
            b.insert(b.end(), w, w + std::strlen(w));
        }
        b.resize(n);
        return b;
    };
    auto image = [&](size_t n) {
        Bytes b(n);
        // Four-byte pixels in rows of 640, the fourth byte constant. A row is 2,560 bytes, so the
        // previous one is still inside the ring, while the noise of 0-2 breaks up long matches.
        // The largest value is 639 / 3 + 2 = 215, so nothing wraps.
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>((i % 4 == 3) ? 0xFF : (i / 4 % 640) / 3 + (rng() % 3));
        return b;
    };
    std::vector<Bytes> inputs;
    // The sizes sit on both sides of the longest match, 18, and of the ring size, 4,096, where
    // off-by-one errors in the lookahead and the wrap would show.
    for (size_t n : {1u, 2u, 3u, 17u, 18u, 19u, 4095u, 4096u, 4097u, 70000u}) inputs.push_back(random(n));
    for (size_t n : {5u, 100u, 50000u}) inputs.push_back(text(n));
    inputs.push_back(image(120000));
    inputs.push_back(Bytes(100000, 0));
    inputs.push_back(Bytes(9000, 0xAB));

    // This codec lives through the whole loop, so tree links or ring bytes left from one input
    // would make its result differ from that of the fresh codec in Encode.
    std::unique_ptr<CGsLZSS> reused(new CGsLZSS);
    for (const Bytes& in : inputs) {
        SCOPED_TRACE(in.size());
        Bytes packed = Encode(in);
        ASSERT_LE(packed.size(), CGsLZSS::MaxPackedSize(in.size()));
        Bytes again(CGsLZSS::MaxPackedSize(in.size()));
        int n = reused->Encode(in.data(), again.data(), static_cast<int>(in.size()), static_cast<int>(again.size()));
        again.resize(static_cast<size_t>(n));
        EXPECT_EQ(again, packed);
        Bytes out(in.size());
        ASSERT_EQ(CGsLZSS::DecodeExact(packed.data(), packed.size(), out.data(), out.size()), 1);
        EXPECT_EQ(out, in);
    }
}

// An exact decode (the one the file readers use) gives what the plain decode
// gives, for the encoder's streams and for arbitrary byte streams, which
// reach every distance (a run of one byte, short periods, the ring's zeros
// before the output's start, 4,096 bytes back); it refuses a size off by one.
TEST(Lzss, ExactDecodeGivesThePlainDecodesBytes) {
    std::mt19937 rng(11);
    std::vector<Bytes> streams;
    // Random bytes are valid input because each flag bit and each 12-bit position has a meaning;
    // such streams make references an encoder would not choose.
    for (size_t n : {1u, 7u, 40u, 300u, 5000u, 60000u}) {
        Bytes s(n);
        for (auto& x : s) x = static_cast<uint8_t>(rng());
        streams.push_back(s);
    }
    auto periodic = [&](size_t period, size_t n) {
        Bytes b(n);
        // The added i / 5000 shifts the values every 5,000 bytes, so the matches are interrupted
        // and have to start again from new literals.
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % period * 37 + (i / 5000));
        return b;
    };
    for (size_t period : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 300u, 4096u})
        streams.push_back(Encode(periodic(period, 20000)));
    Bytes mixed;
    for (int i = 0; i < 40; ++i) {
        const Bytes part = periodic(1 + rng() % 20, 50 + rng() % 700);
        mixed.insert(mixed.end(), part.begin(), part.end());
        for (int k = 0; k < 30; ++k) mixed.push_back(static_cast<uint8_t>(rng()));
    }
    streams.push_back(Encode(mixed));
    for (const Bytes& s : streams) {
        SCOPED_TRACE(s.size());
        // A reference turns two bytes into at most 18, nine for one, and flag bytes and literals
        // only lower that ratio. The plain decode therefore cannot run out of room and must return
        // 1.
        Bytes plain(s.size() * 9 + 64, 0xCC);
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        int produced = 0;
        ASSERT_EQ(codec->Decode(s.data(), plain.data(), static_cast<int>(s.size()), static_cast<int>(plain.size()),
                                &produced),
                  1);
        plain.resize(static_cast<size_t>(produced));
        // One byte more than the decode is told about, as a guard that must keep its 0x5A.
        Bytes exact(plain.size() + 1, 0x5A);
        ASSERT_EQ(CGsLZSS::DecodeExact(s.data(), s.size(), exact.data(), plain.size()), 1);
        EXPECT_EQ(exact[plain.size()], 0x5A);
        exact.resize(plain.size());
        EXPECT_EQ(exact, plain);
        // The one-byte stream is only a flag byte and unpacks to nothing; without this check the
        // size minus one would wrap around.
        if (!plain.empty()) {
            EXPECT_EQ(CGsLZSS::DecodeExact(s.data(), s.size(), exact.data(), plain.size() - 1), 0);
        }
        Bytes longer(plain.size() + 1);
        EXPECT_EQ(CGsLZSS::DecodeExact(s.data(), s.size(), longer.data(), longer.size()), 0);
    }
}

// The decode in pieces gives the exact decode's result and, when it accepts,
// its bytes, whatever the piece size; a refused stream has handed on only a
// prefix of what it unpacks to. The streams are exact, short, too long and
// cut inside an item, with references across pieces, across the window's
// move and across the ring's wrap (4,096 bytes back, the zeros before the
// start); each piece is within its bounds.
TEST(Lzss, DecodeInPiecesGivesTheExactDecodesResult) {
    std::mt19937 rng(23);
    struct Case {
        std::string what;
        Bytes stream;
    };
    // The last case has a full group of eight, then a new flag byte 0x00 and the tail. The tail's
    // first two bytes are a reference of length 3, and its third begins a reference that is cut
    // off, so 11 bytes come out.
    std::vector<Case> cases = {
        {"empty", {}},
        {"a lone flag byte", {0x01}},
        {"cut after the first byte of a reference", {0x01, 'A', 0x00}},
        {"cut inside a group of literals", {0x07, 'A', 'B'}},
        {"18 zeros then a literal", {0x02, 0x00, 0x0F, 'z'}},
        {"a reference that overlaps its own output", {0x01, 'x', 0xEE, 0xF7}},
        {"a reference at 4,094 wrapping to 0", LiteralRun(21, 0x00, {0xFE, 0xF2})},
        {"eight literals then a reference", LiteralRun(8, 0x00, {0x00, 0x00, 0x00})},
    };
    {
        // 16,384 literals, then references 4,096 bytes back (ring position
        // r itself), the first of them just where the window moves.
        Bytes s;
        // 16,384 is a multiple of eight, so the last group is full and the 0x00 pushed after the
        // loop is read as the next flag byte, announcing eight references.
        for (int i = 0; i < 16384; ++i) {
            if (i % 8 == 0) s.push_back(0xFF);
            s.push_back(static_cast<uint8_t>(i * 7 + (i >> 8)));
        }
        s.push_back(0x00);
        // r follows the decoder's write position. As 16,384 is four times round the ring, it is
        // back at the start, 4,078, encoded as 0xEE, 0xFF; after 18 bytes it is 0, encoded as
        // 0x00, 0x0F. Naming the position about to be overwritten reads the byte written 4,096
        // bytes earlier.
        for (unsigned r = (CGsLZSS::kStart + 16384) % 4096, k = 0; k < 8; ++k, r = (r + 18) % 4096) {
            s.push_back(static_cast<uint8_t>(r));
            s.push_back(static_cast<uint8_t>((r >> 4 & 0xF0) | 0x0F));
        }
        cases.push_back({"references 4,096 bytes back after 16,384 bytes", s});
    }
    auto periodic = [](size_t period, size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % period * 37 + (i / 5000));
        return b;
    };
    for (size_t period : {1u, 3u, 9u, 17u, 4095u, 4096u}) {
        const Bytes packed = Encode(periodic(period, 45000));
        cases.push_back({"period " + std::to_string(period), packed});
        // The same stream cut short at a few points.
        for (size_t cut : {packed.size() / 3, packed.size() / 2, packed.size() * 2 / 3})
            cases.push_back({"period " + std::to_string(period) + " cut at " + std::to_string(cut),
                             Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut))});
    }
    for (size_t n : {40u, 3000u, 12000u}) {
        Bytes s(n);
        for (auto& x : s) x = static_cast<uint8_t>(rng());
        cases.push_back({"random " + std::to_string(n), s});
    }
    const size_t pieceSizes[] = {1, 7, 24, 4095, 4096, 10007, CGsLZSS::kPieceMax};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes plain(c.stream.size() * 9 + 64);
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        int produced = 0;
        ASSERT_EQ(codec->Decode(c.stream.data(), plain.data(), static_cast<int>(c.stream.size()),
                                static_cast<int>(plain.size()), &produced),
                  1);
        plain.resize(static_cast<size_t>(produced));
        // Only the first size should be accepted. The larger ones run out of source, by one byte
        // or by a ring's length, and the smaller ones, added just when there is output to shorten,
        // stop before the stream's end.
        std::vector<size_t> rawSizes = {plain.size(), plain.size() + 1, plain.size() + 4096};
        if (!plain.empty()) rawSizes.insert(rawSizes.end(), {plain.size() - 1, plain.size() / 2, 0});
        for (size_t rawSize : rawSizes) {
            Bytes exact(rawSize + 32);
            const int expected = CGsLZSS::DecodeExact(c.stream.data(), c.stream.size(), exact.data(), rawSize);
            exact.resize(rawSize);
            for (size_t pieceSize : pieceSizes) {
                SCOPED_TRACE(testing::Message() << "raw size " << rawSize << ", pieces of " << pieceSize);
                Bytes joined;
                std::vector<size_t> lengths;
                auto sink = [&](const uint8_t* piece, size_t length) {
                    joined.insert(joined.end(), piece, piece + length);
                    lengths.push_back(length);
                };
                // DecodeExact's answer for the same size is the expectation, so both must agree on
                // refusals as well as on successes.
                ASSERT_EQ(CGsLZSS::DecodeExactInPieces(c.stream.data(), c.stream.size(), rawSize, sink, pieceSize),
                          expected);
                if (expected) {
                    EXPECT_EQ(joined, exact);
                } else {
                    // The sink has already received pieces by the time a refusal is known, so
                    // these bytes cannot be required to be absent, only to be a correct beginning.
                    ASSERT_LE(joined.size(), plain.size());
                    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), plain.begin()));
                }
                for (size_t i = 0; i < lengths.size(); ++i) {
                    ASSERT_GT(lengths[i], 0u);
                    // A piece may grow past pieceSize because an item is not split: with pieceSize
                    // - 1 bytes waiting, a longest match of 18 brings it to pieceSize + 17. Pieces
                    // of 7 can thus reach 24 bytes.
                    ASSERT_LE(lengths[i], pieceSize + CGsLZSS::kMaxMatch - 1);
                    // Only the last piece may be shorter than asked for.
                    if (i + 1 < lengths.size()) {
                        ASSERT_GE(lengths[i], pieceSize);
                    }
                }
            }
        }
    }
}

// An encoder given too little room reports it and writes nothing past it.
TEST(Lzss, EncodeRefusesATooSmallDestination) {
    Bytes in(1000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7919 >> 3);
    Bytes packed = Encode(in);
    // The capacities fail at different moments: before any output, after the first byte, halfway
    // through and one byte before the end.
    for (size_t cap : {size_t{0}, size_t{1}, packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE(cap);
        Bytes out(cap + 16, 0xCC);
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        EXPECT_EQ(codec->Encode(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(cap)), -1);
        for (size_t i = cap; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC);
    }
    // The exact packed size must be enough; the encoder may not insist on the larger
    // MaxPackedSize.
    Bytes exact(packed.size());
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    EXPECT_EQ(codec->Encode(in.data(), exact.data(), static_cast<int>(in.size()), static_cast<int>(exact.size())),
              static_cast<int>(packed.size()));
    EXPECT_EQ(exact, packed);
}

namespace {

// The tree encoder in its plain form, comparing one byte at a time: the
// bytes every packed file was written with so far.
class PlainTreeEncoder {
public:
    // Each round writes the match that the last Insert found for the string at r, then moves r and
    // s on by its length, deleting the oldest strings and inserting the new ones. Everything that
    // is read later is reset first, so one object can encode many inputs.
    Bytes Encode(const Bytes& in) {
        // N serves as the null link. The 256 slots above it in right_ are the tree roots, one for
        // each first byte, and an entry of parent_ equal to N means the position is in no tree.
        std::fill(std::begin(right_) + N + 1, std::end(right_), N);
        std::fill(std::begin(parent_), std::begin(parent_) + N, N);
        std::memset(ring_, 0, sizeof ring_);
        Bytes out;
        // Room for a flag byte and eight references of two bytes each.
        uint8_t group[17] = {0};
        // s is where the next input byte goes and r is where the string to encode starts. s stays
        // 18 ahead of r around the ring: 4,078 + 18 wraps to 0.
        int groupLength = 1, s = 0, r = N - F, len = 0;
        uint8_t mask = 1;
        size_t at = 0;
        while (len < F && at < in.size()) ring_[r + len++] = in[at++];
        if (len == 0) return out;
        // These strings begin in the zeros before the start, which lets the first input bytes
        // match them. For 18 zero bytes each equal string replaces the one before, so 4,060
        // remains and is the match. Insert(r) must come last, because it leaves the match used by
        // the first round.
        for (int i = 1; i <= F; ++i) Insert(r - i);
        Insert(r);
        do {
            // Near the end of the input the comparison runs on into stale ring bytes, so a match
            // may be longer than what is left to encode.
            if (matchLength_ > len) matchLength_ = len;
            // A reference costs two bytes and stores the length minus 3, so matches of one or two
            // bytes go out as a single literal.
            if (matchLength_ <= 2) {
                matchLength_ = 1;
                group[0] |= mask;
                group[groupLength++] = ring_[r];
            } else {
                group[groupLength++] = static_cast<uint8_t>(matchPosition_);
                group[groupLength++] = static_cast<uint8_t>(((matchPosition_ >> 4) & 0xF0) | (matchLength_ - 3));
            }
            mask = static_cast<uint8_t>(mask << 1);
            // After the eighth item the bit is shifted out of the byte and the mask becomes 0,
            // which marks the group as full.
            if (mask == 0) {
                out.insert(out.end(), group, group + groupLength);
                group[0] = 0;
                groupLength = 1;
                mask = 1;
            }
            // Kept in a local because each Insert below overwrites matchLength_.
            const int last = matchLength_;
            int i = 0;
            for (; i < last && at < in.size(); ++i) {
                // The oldest string must leave the tree before its first byte is overwritten;
                // otherwise the tree's order would no longer fit the bytes it was built from.
                Delete(s);
                ring_[s] = in[at++];
                // The first 17 ring bytes are repeated after the end, so a comparison starting as
                // late as 4,095 can read 18 bytes without wrapping its index.
                if (s < F - 1) ring_[s + N] = ring_[s];
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                Insert(r);
            }
            // Once the input is used up the window still moves for the rest of the match, but the
            // lookahead shrinks, and nothing is inserted when it is empty.
            while (i++ < last) {
                Delete(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len) Insert(r);
            }
        } while (len > 0);
        // The last group may hold fewer than eight items, its unused flag bits left clear. A
        // length of 1 means only an empty flag byte is waiting, which is not written.
        if (groupLength > 1) out.insert(out.end(), group, group + groupLength);
        return out;
    }

private:
    static constexpr int N = 4096, F = 18;
    // Adds the string at r to the tree of its first byte and, on the way down, records the longest
    // match. An equally long match found later does not replace the first, and that choice decides
    // the packed bytes.
    void Insert(int r) {
        // Starting with cmp = 1 makes the first step go through right_, the only array that has
        // root slots.
        int cmp = 1, p = N + 1 + ring_[r];
        right_[r] = left_[r] = N;
        matchLength_ = 0;
        for (;;) {
            int* next = cmp >= 0 ? &right_[p] : &left_[p];
            if (*next == N) {
                *next = r;
                parent_[r] = p;
                return;
            }
            p = *next;
            // Strings in one tree share their first byte, so comparing starts at the second and
            // any node met gives a length of at least 1.
            int i = 1;
            for (; i < F; ++i)
                if ((cmp = ring_[r + i] - ring_[p + i]) != 0) break;
            if (i > matchLength_) {
                matchPosition_ = p;
                matchLength_ = i;
                if (i >= F) break;
            }
        }
        // After a full match of 18 bytes the new position takes over the old node's links. The
        // tree keeps one node for equal strings, the most recent, which stays in the ring longest.
        parent_[r] = parent_[p];
        left_[r] = left_[p];
        right_[r] = right_[p];
        parent_[left_[p]] = r;
        parent_[right_[p]] = r;
        (right_[parent_[p]] == p ? right_[parent_[p]] : left_[parent_[p]]) = r;
        // Marks the old position as absent, so the later Delete for it does nothing.
        parent_[p] = N;
    }
    // Takes p out of its tree while keeping the order: a node with at most one child is replaced
    // by that child, any other by the largest node of its left subtree.
    void Delete(int p) {
        if (parent_[p] == N) return;
        int q;
        if (right_[p] == N) {
            q = left_[p];
        } else if (left_[p] == N) {
            q = right_[p];
        } else {
            q = left_[p];
            if (right_[q] != N) {
                do q = right_[q];
                while (right_[q] != N);
                // The replacement's own left child must be hooked to its old parent before
                // left_[q] is overwritten with p's left subtree.
                right_[parent_[q]] = left_[q];
                parent_[left_[q]] = parent_[q];
                left_[q] = left_[p];
                parent_[left_[p]] = q;
            }
            right_[q] = right_[p];
            parent_[right_[p]] = q;
        }
        // q may be N when p had no children; parent_ has an extra element at N to take this write.
        parent_[q] = parent_[p];
        (right_[parent_[p]] == p ? right_[parent_[p]] : left_[parent_[p]]) = q;
        parent_[p] = N;
    }
    uint8_t ring_[N + F - 1];
    int parent_[N + 1], left_[N + 1], right_[N + 257];
    int matchPosition_ = 0, matchLength_ = 0;
};

}  // namespace

// The encoder's word-wide comparisons choose the same matches as the plain
// byte-by-byte tree: the same packed bytes for inputs whose strings first
// differ at every byte of a comparison, near the ring's wrap, in repeated
// records like a save's and in random, text and flat data.
TEST(Lzss, EncodesExactlyAsThePlainTreeEncoder) {
    std::mt19937 rng(11);
    std::vector<Bytes> inputs;
    // Lengths 1 to 19 move the first difference through every index of an 18-byte comparison and
    // just beyond it.
    for (int shared = 1; shared <= 19; ++shared) {
        // Runs of `shared` equal bytes, then one of four: strings that
        // agree up to each position of the comparison and part there.
        Bytes b;
        while (b.size() < 30000) {
            b.insert(b.end(), static_cast<size_t>(shared), uint8_t(0x40 + shared));
            // The parting byte is 0x00-0x03 or 0xF0-0xF3, below or above the run's byte, so both
            // branches are taken. Comparing as signed bytes would put 0xF0 on the wrong side and
            // change the tree.
            b.push_back(static_cast<uint8_t>(rng() % 4 + (rng() % 2 ? 0x00 : 0xF0)));
        }
        inputs.push_back(b);
    }
    {
        // 1,200 records of 96 bytes that differ in a counter and a few words.
        Bytes b;
        for (uint32_t i = 0; i < 1200; ++i) {
            uint8_t record[96] = {0};
            std::memcpy(record, &i, 4);
            record[20 + i % 7] = static_cast<uint8_t>(i * 13);
            record[60] = static_cast<uint8_t>(rng() % 3);
            // At most 31 bytes from offset 64, so the fill ends inside the 96-byte record.
            std::memset(record + 64, 0xFF, i % 32);
            b.insert(b.end(), record, record + 96);
        }
        inputs.push_back(b);
    }
    for (size_t n : {1u, 17u, 18u, 19u, 4113u, 9000u}) {
        Bytes b(n);
        // Short inputs use all byte values; the longer ones use only three, which gives many
        // partial matches and deep trees. The size 4,113 is the ring plus its 17 repeated bytes.
        for (auto& x : b) x = static_cast<uint8_t>(rng() % (n < 100 ? 256 : 3));
        inputs.push_back(b);
    }
    {
        Bytes b;
        static const char* words[] = {"the ", "then ", "there ", "\x82\xa0", "\x82\xa0\x82\xa2", "\r\n"};
        while (b.size() < 60000) {
            const char* w = words[rng() % 6];
            b.insert(b.end(), w, w + std::strlen(w));
        }
        inputs.push_back(b);
    }
    // Flat data makes nearly every insertion a full match, exercising the replacement of a node by
    // its equal.
    inputs.push_back(Bytes(50000, 0));
    auto plain = std::make_unique<PlainTreeEncoder>();
    for (const Bytes& in : inputs) {
        SCOPED_TRACE(testing::Message() << in.size() << " bytes from " << int(in[0]));
        const Bytes expected = plain->Encode(in);
        ASSERT_EQ(Encode(in), expected);
    }
}
