// Demuxing and decoding of one movie file over libavformat, libavcodec,
// libswscale and libswresample (the sound on one thread; the pictures on
// as many as the caller asks for, which FFmpeg decodes to the same pictures
// whatever their number).
//
// Only the file protocol, and only the containers of plain movies
// (Matroska/WebM, Ogg, AVI, MP4/QuickTime, MPEG), so that play lists,
// concatenation lists and picture sequences cannot make a movie read other
// files; a video stream is required (at most 4096 x 4096), sound is not.
// Pictures come out as BGRA by the stream's colour matrix and range
// (untagged: BT.709 from 720 lines up, BT.601 below; rows padded as swscale
// writes them), sound as 48-kHz stereo. Video packets wait undecoded while
// enough pictures are ahead; a picture of up to 1280 x 720 decodes on one
// thread, a larger one on a thread a core. A seek goes back until the key
// frame it lands on lies at or before the target (MPEG program streams and
// AVI land after it), decodes the sound from 0.3 s before the target (in
// Ogg files from the second page of sound read, the first one's times being
// guessed) and converts no picture before the target.
#include "movie/movie_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include "gs/platform_ext.h"
#include "movie/ffmpeg_library.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace gs::movie {

namespace {

// The containers of plain movies. Play lists, concatenation lists and
// picture sequences, which name further files, are not among them.
constexpr const char* kContainers = "matroska,webm,ogg,avi,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo";

constexpr AVRational k100ns{1, 10000000};
constexpr int64_t kSecond = 10000000;
// Video packets read ahead of the pictures (so the sound can be read on)
// up to this many bytes.
constexpr size_t kMaxBacklogBytes = 32u << 20;
// A seek decodes the sound from this long before its target.
constexpr int64_t kSoundPreroll = kSecond * 3 / 10;

std::atomic<int> g_converted{0};
std::atomic<int> g_opened{0};

}  // namespace

FrameConverter::~FrameConverter() {
    if (m_sws) ff::sws_freeContext(m_sws);
}

// Rows start 64 bytes apart (the widest vector store) and the last one has
// as much again behind it, as FFmpeg lays out its own pictures.
int FrameConverter::Pitch(int width) { return FFALIGN(std::max(width, 1), 16); }

size_t FrameConverter::BufferPixels(int width, int height) {
    return static_cast<size_t>(Pitch(width)) * static_cast<size_t>(std::max(height, 1)) + 16;
}

bool FrameConverter::Convert(const AVFrame* frame, uint32_t* pixels) {
    if (!FfmpegLoaded()) return false;
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!desc) return false;
    int matrix = h >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;  // what players take for untagged pictures
    switch (frame->colorspace) {
        case AVCOL_SPC_BT709:
            matrix = SWS_CS_ITU709;
            break;
        case AVCOL_SPC_FCC:
            matrix = SWS_CS_FCC;
            break;
        case AVCOL_SPC_SMPTE240M:
            matrix = SWS_CS_SMPTE240M;
            break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            matrix = SWS_CS_BT2020;
            break;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            matrix = SWS_CS_DEFAULT;
            break;
        default:
            break;
    }
    const bool yuvj = frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
                      frame->format == AV_PIX_FMT_YUVJ444P || frame->format == AV_PIX_FMT_YUVJ440P ||
                      frame->format == AV_PIX_FMT_YUVJ411P;
    const int range = yuvj || frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (!m_sws || w != m_width || h != m_height || frame->format != m_format || matrix != m_matrix ||
        range != m_range) {
        ff::sws_freeContext(m_sws);
        m_sws = ff::sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
        m_width = w;
        m_height = h;
        m_format = frame->format;
        m_matrix = matrix;
        m_range = range;
        if (!m_sws) return false;
        if (!(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3) {
            const int* table = ff::sws_getCoefficients(matrix);
            ff::sws_setColorspaceDetails(m_sws, table, range, ff::sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                         1 << 16);
        }
    }
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    int pitches[4] = {Pitch(w) * 4, 0, 0, 0};
    return ff::sws_scale(m_sws, frame->data, frame->linesize, 0, h, planes, pitches) == h;
}

struct MovieFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    FrameConverter converter;
    SwrContext* swr = nullptr;
    // What the resampler takes: the layout, format and rate of the sound
    // frames it was set up for (a stream may change them on the way).
    AVChannelLayout swrLayout{};
    int swrFormat = -1;
    int swrRate = 0;
    std::string soundRefused;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int64_t start = 0;  // the file's time of our time 0, 100-ns units
    int64_t frameDuration = 400000;
    bool inputEnded = false;
    bool videoFlushed = false;
    bool videoDrained = false;
    std::deque<AVPacket*> backlog;  // video packets read, not yet decoded
    size_t backlogBytes = 0;
    int64_t readTime = kNoTime;
    int64_t soundTime = kNoTime;  // of the last Decode's first sample
    int64_t soundEnd = kNoTime;
    std::vector<Picture> held;  // decoded while opening
    std::vector<int16_t> heldSound;
    int64_t heldSoundTime = kNoTime;
    int64_t skipBefore = kNoTime;  // pictures that end by then are not converted
    int64_t lastPictureTime = kNoTime;
    // Containers that stamp video packets with their decoding times only
    // (AVI): the decoder hands out pictures in the order they show, so the
    // n-th picture out shows at the n-th smallest decoding time sent in.
    bool videoPts = false;  // a video packet carried a presentation time
    std::deque<int64_t> sentDts;
    bool sought = false;  // the reader was moved by a seek
    std::mutex spareLock;
    std::vector<std::vector<uint32_t>> spare;  // pixels of shown pictures

    // Where a seek landed: the time of the first key frame read (or of a
    // picture past `target` when none comes before it), and, with
    // `soundPages`, of the first sound packet of the second page of sound
    // read (kNoTime: none near).
    struct Landing {
        int64_t key = kNoTime;
        int64_t sound = kNoTime;
    };
    Landing Land(int64_t target, bool soundPages);
    // Ogg stamps the sound of the first page read after a seek by a guess
    // (from the seek's target, not from the page): that page's sound is
    // dropped, the pages after it carry their own times.
    bool pagedSound = false;
    bool dropSoundPage = false;
    int64_t droppedPage = -1;

    ~Impl() {
        DropBacklog();
        ff::swr_free(&swr);
        ff::av_channel_layout_uninit(&swrLayout);
        ff::av_frame_free(&frame);
        ff::av_packet_free(&packet);
        ff::avcodec_free_context(&video);
        ff::avcodec_free_context(&audio);
        ff::avformat_close_input(&format);
    }

    void DropBacklog() {
        for (AVPacket*& p : backlog) ff::av_packet_free(&p);
        backlog.clear();
        backlogBytes = 0;
    }

    static AVCodecContext* OpenDecoder(const AVStream* stream, int threads) {
        const AVCodec* codec = ff::avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* c = ff::avcodec_alloc_context3(codec);
        if (!c) return nullptr;
        if (ff::avcodec_parameters_to_context(c, stream->codecpar) < 0) {
            ff::avcodec_free_context(&c);
            return nullptr;
        }
        c->thread_count = threads;
        c->pkt_timebase = stream->time_base;
        if (ff::avcodec_open2(c, codec, nullptr) < 0) ff::avcodec_free_context(&c);
        return c;
    }

    int64_t Time(int64_t ts, AVRational base) const {
        if (ts == AV_NOPTS_VALUE) return kNoTime;
        return ff::av_rescale_q(ts, base, k100ns) - start;
    }

    bool OpenAudio(const AVStream* stream) {
        audio = OpenDecoder(stream, 1);
        if (!audio) {
            soundRefused =
                std::string("no decoder for its sound (") + ff::avcodec_get_name(stream->codecpar->codec_id) + ")";
            return false;
        }
        if (audio->sample_rate <= 0 || audio->ch_layout.nb_channels <= 0 ||
            !Configure(audio->ch_layout, audio->sample_fmt, audio->sample_rate)) {
            soundRefused = "its sound has no channels or rate the resampler takes";
            ff::swr_free(&swr);
            ff::avcodec_free_context(&audio);
            return false;
        }
        return true;
    }

    // Sets the resampler up for sound of this layout, format and rate.
    bool Configure(const AVChannelLayout& layout, int format, int rate) {
        AVChannelLayout in{};
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.order == AV_CHANNEL_ORDER_CUSTOM)
            ff::av_channel_layout_default(&in, layout.nb_channels);  // the usual order of that many
        else if (ff::av_channel_layout_copy(&in, &layout) < 0)
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr) ff::swr_close(swr);
        const bool ok = ff::swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &in,
                                                static_cast<AVSampleFormat>(format), rate, 0, nullptr) >= 0 &&
                        ff::swr_init(swr) >= 0;
        ff::av_channel_layout_uninit(&in);
        ff::av_channel_layout_uninit(&swrLayout);
        swrFormat = -1;
        swrRate = 0;
        if (!ok) return false;
        if (ff::av_channel_layout_copy(&swrLayout, &layout) < 0) return false;
        swrFormat = format;
        swrRate = rate;
        return true;
    }

    // Converts what the resampler holds and `count` samples of `planes`
    // (none: flushes it) to the end of `sound`.
    bool Convert(const uint8_t** planes, int count, std::vector<int16_t>* sound) {
        const int room = ff::swr_get_out_samples(swr, count);
        if (room < 0) return false;
        if (room == 0) return true;
        const size_t base = sound->size();
        sound->resize(base + static_cast<size_t>(room) * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(sound->data() + base)};
        const int made = ff::swr_convert(swr, outPlanes, room, planes, count);
        if (made < 0) {
            sound->resize(base);
            return false;
        }
        sound->resize(base + static_cast<size_t>(made) * 2);
        return true;
    }

    // The frame as a picture; false when it cannot be converted (a fatal
    // error).
    bool Convert(Picture* out, int64_t t) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
        out->width = w;
        out->height = h;
        out->pitch = FrameConverter::Pitch(w);
        const size_t count = FrameConverter::BufferPixels(w, h);
        {
            // A shown picture's pixels again: no fresh pages to clear.
            std::lock_guard<std::mutex> hold(spareLock);
            for (size_t i = 0; i < spare.size(); ++i)
                if (spare[i].size() == count) {
                    out->pixels = std::move(spare[i]);
                    spare.erase(spare.begin() + static_cast<ptrdiff_t>(i));
                    break;
                }
        }
        if (out->pixels.capacity() < count) {
            // A buffer of its own: its pages in one call, not a fault each.
            out->pixels.reserve(count);
            GsTakePages(out->pixels.data(), count * sizeof(uint32_t));
        }
        out->pixels.resize(count);
        if (!converter.Convert(frame, out->pixels.data())) return false;
        g_converted.fetch_add(1, std::memory_order_relaxed);
        // A picture without a time (the last one of some MPEG streams)
        // follows the one before.
        out->time = t != kNoTime ? t : lastPictureTime == kNoTime ? 0 : lastPictureTime + frameDuration;
        out->duration = frame->pkt_duration > 0
                            ? ff::av_rescale_q(frame->pkt_duration, format->streams[videoIndex]->time_base, k100ns)
                            : 0;
        lastPictureTime = out->time;
        return true;
    }

    // Appends the converted samples of `f` (null: flushes the resampler).
    // The first sample appended in a Decode call sets soundTime.
    bool Resample(const AVFrame* f, std::vector<int16_t>* sound) {
        if (f && (f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0 || f->format < 0))
            return true;                  // nothing that can play
        if (!swrRate && !f) return true;  // nothing held
        if (f && (f->format != swrFormat || f->sample_rate != swrRate ||
                  ff::av_channel_layout_compare(&f->ch_layout, &swrLayout) != 0)) {
            // The stream's sound changes here (channels, format or rate, as
            // where two files were joined): what the resampler holds of the
            // sound before goes out first, then it takes the new kind.
            if (swrRate && !Convert(nullptr, 0, sound)) return false;
            if (!Configure(f->ch_layout, f->format, f->sample_rate)) return true;  // a kind it cannot take: dropped
        }
        int64_t at = f ? Time(f->best_effort_timestamp, format->streams[audioIndex]->time_base) : kNoTime;
        if (at == kNoTime && soundEnd == kNoTime && sought) return true;  // no telling where it lies: dropped
        if (at == kNoTime) at = soundEnd == kNoTime ? 0 : soundEnd;       // goes on from the sound before
        if (soundTime == kNoTime) soundTime = at - ff::swr_get_delay(swr, kSecond);  // the resampler's lag
        if (f && f->sample_rate > 0) soundEnd = at + ff::av_rescale(f->nb_samples, kSecond, f->sample_rate);
        return Convert(f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, f ? f->nb_samples : 0, sound);
    }

    // Hands a packet (null: the end) to a decoder. False on a fatal error:
    // decoders report damaged data under several codes, and only running
    // out of memory stops the movie.
    static bool Send(AVCodecContext* c, const AVPacket* p) { return ff::avcodec_send_packet(c, p) != AVERROR(ENOMEM); }

    // Takes every sound frame the decoder has ready. False on a fatal error.
    bool ReceiveSound(std::vector<int16_t>* sound) {
        for (;;) {
            int r = ff::avcodec_receive_frame(audio, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is dropped
            if (r < 0) return false;
            const bool ok = Resample(frame, sound);
            ff::av_frame_unref(frame);
            if (!ok) return false;
        }
    }

    // The time of the picture the decoder handed out (kNoTime: none).
    int64_t PictureTime() {
        const AVRational base = format->streams[videoIndex]->time_base;
        int64_t ts = frame->best_effort_timestamp;
        if (!videoPts && !sentDts.empty()) {
            ts = sentDts.front();
            sentDts.pop_front();
        }
        return Time(ts, base);
    }

    // Notes the decoding time of a video packet sent to the decoder, where
    // the container gives no other.
    void Sent(const AVPacket* p) {
        if (videoPts || p->pts != AV_NOPTS_VALUE) {
            videoPts = true;
            sentDts.clear();
            return;
        }
        if (p->dts == AV_NOPTS_VALUE) return;
        // In order: the smallest first (they are mostly sent so already).
        sentDts.insert(std::upper_bound(sentDts.begin(), sentDts.end(), p->dts), p->dts);
        // A packet the decoder dropped leaves its time behind: no more wait
        // than the decoder's delay can hold.
        const size_t most = 32 + static_cast<size_t>(std::max(0, video->thread_count));
        while (sentDts.size() > most) sentDts.pop_front();
    }

    // Takes one picture the decoder has ready: 1 when it took one, 0 when
    // the decoder wants a packet first (or has drained), -1 on a fatal error.
    int ReceivePicture(std::vector<Picture>* pictures) {
        for (;;) {
            int r = ff::avcodec_receive_frame(video, frame);
            if (r == AVERROR(EAGAIN)) return 0;
            if (r == AVERROR_EOF) {
                videoDrained = true;
                return 0;
            }
            if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is dropped
            if (r < 0) return -1;
            const int64_t t = PictureTime();
            if (skipBefore != kNoTime) {
                // Before the target of a seek: overtaken by the next picture
                // before it could show, so never converted.
                if (t != kNoTime && t + frameDuration <= skipBefore) {
                    ff::av_frame_unref(frame);
                    continue;
                }
                skipBefore = kNoTime;
            }
            Picture p;
            const bool ok = Convert(&p, t);
            ff::av_frame_unref(frame);
            if (!ok) return -1;
            pictures->push_back(std::move(p));
            return 1;
        }
    }

    // Reads one packet: sound is decoded at once, a video packet joins the
    // backlog. False on a fatal error.
    bool Read(std::vector<int16_t>* sound) {
        int r = ff::av_read_frame(format, packet);
        if (r == AVERROR(ENOMEM)) return false;
        if (r < 0) {
            // The end, or a damaged container: what was read is the movie.
            inputEnded = true;
            if (!audio) return true;
            if (!Send(audio, nullptr) || !ReceiveSound(sound)) return false;
            return Resample(nullptr, sound);
        }
        const int index = packet->stream_index;
        if (index == videoIndex || (audio && index == audioIndex)) {
            const AVRational base = format->streams[index]->time_base;
            const int64_t t = Time(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, base);
            if (t != kNoTime) readTime = std::max(readTime, t);
        }
        bool ok = true;
        if (index == videoIndex) {
            AVPacket* kept = ff::av_packet_alloc();
            if (!kept)
                ok = false;
            else {
                ff::av_packet_move_ref(kept, packet);
                backlogBytes += static_cast<size_t>(std::max(0, kept->size));
                backlog.push_back(kept);
            }
        } else if (audio && index == audioIndex) {
            if (dropSoundPage && packet->pos >= 0 && (droppedPage < 0 || packet->pos == droppedPage))
                droppedPage = packet->pos;
            else {
                dropSoundPage = false;
                ok = Send(audio, packet) && ReceiveSound(sound);
            }
        }
        ff::av_packet_unref(packet);
        return ok;
    }

    // What the open decoded first, else one step.
    Step Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound, bool wantPictures) {
        if (!held.empty() || !heldSound.empty()) {
            for (Picture& p : held) pictures->push_back(std::move(p));
            sound->insert(sound->end(), heldSound.begin(), heldSound.end());
            soundTime = heldSoundTime;
            held.clear();
            heldSound.clear();
            return Step::More;
        }
        return DecodeStep(pictures, sound, wantPictures);
    }

    Step DecodeStep(std::vector<Picture>* pictures, std::vector<int16_t>* sound, bool wantPictures) {
        soundTime = kNoTime;
        if (wantPictures && !videoDrained) {
            // A picture the decoder has ready, else the oldest video packet
            // (read now when none waits) or the end for it.
            int got = ReceivePicture(pictures);
            if (got != 0) return got > 0 ? Step::More : Step::Fatal;
            if (backlog.empty() && !inputEnded && !Read(sound)) return Step::Fatal;
            if (!backlog.empty()) {
                AVPacket* p = backlog.front();
                backlog.pop_front();
                backlogBytes -= static_cast<size_t>(std::max(0, p->size));
                // (Only a packet the decoder took makes a picture.)
                const int sent = ff::avcodec_send_packet(video, p);
                if (sent >= 0) Sent(p);
                const bool ok = sent != AVERROR(ENOMEM);
                ff::av_packet_free(&p);
                if (!ok) return Step::Fatal;
            } else if (inputEnded && !videoFlushed) {
                videoFlushed = true;
                if (!Send(video, nullptr)) return Step::Fatal;
            } else if (inputEnded) {
                videoDrained = true;  // a decoder that keeps nothing back counts as drained
            }
            got = ReceivePicture(pictures);
            if (got < 0) return Step::Fatal;
        } else if (!inputEnded) {
            if (!Read(sound)) return Step::Fatal;
        }
        return inputEnded && videoDrained ? Step::End : Step::More;
    }
};

MovieFile::MovieFile(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
MovieFile::~MovieFile() = default;

namespace {

// FFmpeg's words for an error code.
std::string ErrorText(int code) {
    char text[128] = {};
    if (ff::av_strerror(code, text, sizeof text) < 0) std::snprintf(text, sizeof text, "error %d", code);
    return text;
}

}  // namespace

std::unique_ptr<MovieFile> MovieFile::Open(const std::string& linuxPath, int threads, std::string* why) {
    auto refuse = [why](std::string reason) -> std::unique_ptr<MovieFile> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    // A FIFO or a device in the file's place would block the open for good.
    struct stat st {};
    if (stat(linuxPath.c_str(), &st) != 0) return refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse("not a plain file");
    if (st.st_size == 0) return refuse("the file is empty");
    if (!FfmpegLoaded()) return refuse("the movie libraries (FFmpeg) could not be loaded");
    ff::av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    impl->format = ff::avformat_alloc_context();
    if (!impl->format) return refuse("out of memory");
    impl->format->format_whitelist = ff::av_strdup(kContainers);
    impl->format->protocol_whitelist = ff::av_strdup("file");
    AVDictionary* options = nullptr;
    ff::av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + linuxPath;
    int r = ff::avformat_open_input(&impl->format, url.c_str(), nullptr, &options);
    ff::av_dict_free(&options);
    if (r < 0) {
        impl->format = nullptr;  // freed by the failed open
        return refuse("no movie of Matroska, WebM, Ogg, AVI, MP4, QuickTime or MPEG (" + ErrorText(r) + ")");
    }
    r = ff::avformat_find_stream_info(impl->format, nullptr);
    if (r < 0) return refuse("its streams cannot be read (" + ErrorText(r) + ")");
    Impl& m = *impl;
    m.videoIndex = ff::av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.videoIndex < 0) return refuse("no pictures found in it (a sound file, or one cut short or damaged)");
    const AVStream* vs = m.format->streams[m.videoIndex];
    const AVCodecParameters* vp = vs->codecpar;
    if (vp->width <= 0 || vp->height <= 0) return refuse("its pictures have no size");
    if (vp->width > kMaxSide || vp->height > kMaxSide)
        return refuse("its pictures of " + std::to_string(vp->width) + " x " + std::to_string(vp->height) +
                      " are larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
    // Each thread of a frame-threaded decoder costs the open a copy of the
    // decoder and one more picture decoded before the first comes out (the
    // demo's 1280 x 720 opening: 45 ms to its first picture with a thread a
    // core on 8 cores, 18 ms with two, 15 ms with one), and a picture of up
    // to 1280 x 720 decodes in a millisecond or two on one core (the graph
    // decodes ahead on a thread of its own): one thread does for those.
    if (threads <= 0) threads = int64_t(vp->width) * vp->height <= int64_t(1280) * 720 ? 1 : 0;
    m.video = Impl::OpenDecoder(vs, threads);
    if (!m.video)
        return refuse(std::string("no decoder for its pictures (") + ff::avcodec_get_name(vp->codec_id) + ")");
    m.audioIndex = ff::av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, m.videoIndex, nullptr, 0);
    if (m.audioIndex >= 0 && !m.OpenAudio(m.format->streams[m.audioIndex])) m.audioIndex = -1;
    for (unsigned i = 0; i < m.format->nb_streams; ++i)
        if (static_cast<int>(i) != m.videoIndex && static_cast<int>(i) != m.audioIndex)
            m.format->streams[i]->discard = AVDISCARD_ALL;
    m.pagedSound = m.audio && m.format->iformat && std::strcmp(m.format->iformat->name, "ogg") == 0;
    // Time 0 is where the container starts, but never before the file's own
    // time 0: sound before it (an encoder's priming) is dropped.
    if (m.format->start_time != AV_NOPTS_VALUE)
        m.start = std::max<int64_t>(0, ff::av_rescale_q(m.format->start_time, AVRational{1, AV_TIME_BASE}, k100ns));
    AVRational rate = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        m.frameDuration = std::max<int64_t>(1, ff::av_rescale_q(1, av_inv_q(rate), k100ns));
    m.packet = ff::av_packet_alloc();
    m.frame = ff::av_frame_alloc();
    if (!m.packet || !m.frame) return refuse("out of memory");
    // A movie shows at least one picture: decode up to it.
    for (int packets = 0; m.held.empty(); ++packets) {
        std::vector<Picture> pictures;
        std::vector<int16_t> sound;
        bool ended = m.inputEnded && m.videoDrained;
        Step s = ended ? Step::End : m.DecodeStep(&pictures, &sound, true);
        for (Picture& p : pictures) m.held.push_back(std::move(p));
        if (m.heldSound.empty()) m.heldSoundTime = m.soundTime;
        m.heldSound.insert(m.heldSound.end(), sound.begin(), sound.end());
        if (s == Step::Fatal) return refuse("its first picture cannot be decoded");
        if (s != Step::More || packets > 100000) return refuse("no picture of it decodes");
    }
    g_opened.fetch_add(1, std::memory_order_relaxed);
    return std::unique_ptr<MovieFile>(new MovieFile(std::move(impl)));
}

bool MovieFile::HasAudio() const { return m->audio != nullptr; }

const std::string& MovieFile::SoundRefused() const { return m->soundRefused; }

int64_t MovieFile::Duration() const {
    if (m->format->duration == AV_NOPTS_VALUE || m->format->duration <= 0) return 0;
    return ff::av_rescale_q(m->format->duration, AVRational{1, AV_TIME_BASE}, k100ns);
}

int64_t MovieFile::StatedDuration() const {
    if (m->format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0;
    return Duration();
}

int64_t MovieFile::FrameDuration() const { return m->frameDuration; }

int64_t MovieFile::ReadTime() const { return m->readTime; }
int64_t MovieFile::SoundTime() const { return m->soundTime; }
int64_t MovieFile::SoundEnd() const { return m->soundEnd; }
bool MovieFile::ReadEnded() const { return m->inputEnded; }
bool MovieFile::BacklogFull() const { return m->backlogBytes >= kMaxBacklogBytes; }
bool MovieFile::PicturesEnded() const { return m->videoDrained; }
int MovieFile::Converted() { return g_converted.load(); }
int MovieFile::Opened() { return g_opened.load(); }

void MovieFile::Recycle(std::vector<uint32_t>&& pixels) {
    std::lock_guard<std::mutex> hold(m->spareLock);
    if (m->spare.size() < 4) m->spare.push_back(std::move(pixels));
}

MovieFile::Step MovieFile::Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound, bool wantPictures) {
    return m->Decode(pictures, sound, wantPictures);
}

namespace {

// Seeks the container to the key frame at or before `time` (the file's own
// time, 100-ns units), by the video stream's times where it can.
bool SeekTo(AVFormatContext* format, int videoIndex, int64_t time) {
    const AVStream* vs = format->streams[videoIndex];
    return ff::av_seek_frame(format, videoIndex, ff::av_rescale_q(time, k100ns, vs->time_base), AVSEEK_FLAG_BACKWARD) >=
               0 ||
           ff::av_seek_frame(format, -1, ff::av_rescale_q(time, k100ns, AVRational{1, AV_TIME_BASE}),
                             AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace

// Containers without an index (MPEG program streams) land near the time
// asked for, often after the key frame before it: the reader looks at the
// first key frame where it landed and goes back further until that one lies
// at or before the target. In Ogg files the sound's second page read must
// start by then too.
MovieFile::Impl::Landing MovieFile::Impl::Land(int64_t target, bool soundPages) {
    const AVStream* vs = format->streams[videoIndex];
    Landing l;
    int64_t firstPage = -1;
    for (int packets = 0; packets < 100000; ++packets) {
        if (ff::av_read_frame(format, packet) < 0) return l;
        const int index = packet->stream_index;
        int64_t t = kNoTime;
        if (index == videoIndex) {
            // Without its own time a picture shows no sooner than a frame
            // after it is decoded.
            t = Time(packet->pts, vs->time_base);
            if (t == kNoTime && packet->dts != AV_NOPTS_VALUE) t = Time(packet->dts, vs->time_base) + frameDuration;
            if (l.key == kNoTime && (packet->flags & AV_PKT_FLAG_KEY)) l.key = t == kNoTime ? target + 1 : t;
            if (l.key == kNoTime && t != kNoTime && t > target + 4 * frameDuration)
                l.key = t;  // a key frame would come later still
        } else if (soundPages && index == audioIndex && l.sound == kNoTime) {
            if (firstPage < 0)
                firstPage = packet->pos;
            else if (packet->pos != firstPage) {
                const AVRational base = format->streams[index]->time_base;
                l.sound = Time(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, base);
                if (l.sound == kNoTime) l.sound = target + 1;
            }
        }
        ff::av_packet_unref(packet);
        if (l.key != kNoTime && (!soundPages || l.sound != kNoTime)) return l;
        if (l.key != kNoTime && t != kNoTime && t > target + 2 * kSecond) return l;  // its second page lies later still
    }
    return l;
}

bool MovieFile::Seek(int64_t time) {
    Impl& i = *m;
    const int64_t target = std::max<int64_t>(0, time);
    // Sound decoders give their first samples after a seek silent or not at
    // all: the sound is decoded from a little before the target.
    const int64_t from = i.audio ? std::max<int64_t>(0, target - kSoundPreroll) : target;
    int64_t back = 0, at = 0;
    for (;;) {
        at = std::max<int64_t>(0, from - back);
        if (!SeekTo(i.format, i.videoIndex, at + i.start)) return false;
        if (at == 0) break;
        const Impl::Landing l = i.Land(from, i.pagedSound);
        if (l.key != kNoTime && l.key <= from && (!i.pagedSound || (l.sound != kNoTime && l.sound <= from))) {
            if (!SeekTo(i.format, i.videoIndex, at + i.start)) return false;
            break;
        }
        back = back == 0 ? kSecond : back * 3;
    }
    i.dropSoundPage = i.pagedSound && at > 0;
    i.droppedPage = -1;
    ff::avcodec_flush_buffers(i.video);
    if (i.audio) {
        ff::avcodec_flush_buffers(i.audio);
        ff::swr_close(i.swr);
        if (i.swrRate && ff::swr_init(i.swr) < 0) return false;  // (else set up by the next sound)
    }
    i.DropBacklog();
    i.held.clear();
    i.heldSound.clear();
    i.heldSoundTime = kNoTime;
    i.skipBefore = target;
    i.lastPictureTime = kNoTime;
    i.sentDts.clear();
    i.sought = true;
    i.inputEnded = false;
    i.videoFlushed = false;
    i.videoDrained = false;
    i.readTime = kNoTime;
    i.soundTime = kNoTime;
    i.soundEnd = kNoTime;
    return true;
}

}  // namespace gs::movie
