// One movie file opened with FFmpeg: the container (file protocol only, and
// only the containers of plain movies, so a movie cannot name other files to
// read), its video decoder (required) and its sound decoder (optional).
// Decoding hands out pictures as 32-bit BGRA (0xAARRGGBB words) and sound as
// 16-bit stereo at 48 kHz (from sound of any channels and rate, which may
// change on the way), with their times in 100-ns units from the start
// (the container's first time, or the file's time 0 where the container
// starts before it, as encoder priming does); where the container gives
// only decoding times (AVI), each picture has the one of its place in the
// order pictures show.
#pragma once

#include <cstddef>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace gs::movie {

constexpr int kMaxSide = 4096;
constexpr int kAudioRate = 48000;

struct Picture {
    int64_t time = 0;      // 100-ns units
    int64_t duration = 0;  // how long it shows, as its packet says (0: unknown)
    int width = 0;
    int height = 0;
    int pitch = 0;  // pixels from one row to the next
    std::vector<uint32_t> pixels;
};

// Turns decoded frames into BGRA pictures, by the colour matrix and range
// the frame is tagged with; untagged, BT.709 from 720 lines up and BT.601
// below, video range. The converter writes whole blocks of pixels, past
// the end of narrow rows: a destination has rows Pitch(width) pixels apart
// and BufferPixels(width, height) pixels in all.
class FrameConverter {
public:
    FrameConverter() = default;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    static int Pitch(int width);
    static size_t BufferPixels(int width, int height);
    // False when the frame cannot be converted (no size, too large, an
    // unknown format).
    bool Convert(const AVFrame* frame, uint32_t* pixels);

private:
    SwsContext* m_sws = nullptr;
    int m_width = 0, m_height = 0, m_format = -1, m_matrix = -1, m_range = -1;
};

class MovieFile {
public:
    // Opens the file and decodes up to its first picture (which the first
    // Decode hands out); null when it is no movie this player shows, with
    // the reason in `why` (a few words, for a line of the log).
    // `threads` is the video decoder's thread count (0: one for pictures of
    // up to 1280 x 720, as many as the machine has cores for larger ones);
    // its pictures are the same whatever the count.
    static std::unique_ptr<MovieFile> Open(const std::string& linuxPath, int threads = 1, std::string* why = nullptr);
    ~MovieFile();

    bool HasAudio() const;
    // Why the sound is not played where the file has sound (empty: it is,
    // or the file has none).
    const std::string& SoundRefused() const;
    int64_t Duration() const;  // 100-ns units (0 when unknown)
    // The length the container states or its time stamps give (not one
    // guessed from the bit rate); 0 when there is none.
    int64_t StatedDuration() const;
    int64_t FrameDuration() const;  // of one picture

    enum class Step { More, End, Fatal };
    // Reads one packet and appends what it decoded: the sound of a sound
    // packet; with `wantPictures`, at most one picture, decoded from the
    // oldest video packet read. Without it video packets wait undecoded (up
    // to BacklogFull), so the sound can be read on while enough pictures
    // are ahead. End once the input and both decoders are drained; Fatal
    // when decoding cannot go on. Damaged packets are dropped.
    Step Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound, bool wantPictures);
    // Goes to the key frame at or before `time`: the pictures the following
    // Decode calls hand out start with the one shown at `time` (those before
    // it are decoded, never converted), the sound starts at or before it,
    // each sample stamped with its own time (the caller drops what lies
    // before `time`).
    bool Seek(int64_t time);

    // Where the reader stands (kNoTime before the first packet since the
    // open or the last seek): the latest time of a packet read, the time of
    // the first sound sample the last Decode handed out (as its decoder
    // stamped it), and the end of the sound decoded so far.
    static constexpr int64_t kNoTime = INT64_MIN;
    int64_t ReadTime() const;
    int64_t SoundTime() const;
    int64_t SoundEnd() const;
    bool ReadEnded() const;      // every packet was read
    bool BacklogFull() const;    // no more video packets wait undecoded
    bool PicturesEnded() const;  // the video decoder has drained

    // Gives back the pixels of a picture that was shown, for a later one
    // (any thread).
    void Recycle(std::vector<uint32_t>&& pixels);

    // Pictures converted to BGRA since the process started (all files).
    static int Converted();
    // Files opened since the process started.
    static int Opened();

    struct Impl;

private:
    explicit MovieFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

}  // namespace gs::movie
