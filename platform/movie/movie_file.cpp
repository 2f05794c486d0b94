// Demuxing and decoding of one movie file over libavformat, libavcodec,
// libswscale and libswresample (one decoding thread each, so a movie
// decodes the same way on every run).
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

#include <sys/stat.h>

#include <algorithm>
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

}  // namespace

struct MovieFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    SwsContext* sws = nullptr;
    int swsWidth = 0, swsHeight = 0, swsFormat = -1, swsMatrix = -1, swsRange = -1;
    SwrContext* swr = nullptr;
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
    std::mutex spareLock;
    std::vector<std::vector<uint32_t>> spare;  // pixels of shown pictures

    ~Impl() {
        DropBacklog();
        sws_freeContext(sws);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }

    void DropBacklog() {
        for (AVPacket*& p : backlog) av_packet_free(&p);
        backlog.clear();
        backlogBytes = 0;
    }

    static AVCodecContext* OpenDecoder(const AVStream* stream) {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c) return nullptr;
        if (avcodec_parameters_to_context(c, stream->codecpar) < 0) {
            avcodec_free_context(&c);
            return nullptr;
        }
        c->thread_count = 1;
        c->pkt_timebase = stream->time_base;
        if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
        return c;
    }

    int64_t Time(int64_t ts, AVRational base) const {
        if (ts == AV_NOPTS_VALUE) return kNoTime;
        return av_rescale_q(ts, base, k100ns) - start;
    }

    bool OpenAudio(const AVStream* stream) {
        audio = OpenDecoder(stream);
        if (!audio || audio->sample_rate <= 0 || audio->ch_layout.nb_channels <= 0) {
            avcodec_free_context(&audio);
            return false;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &audio->ch_layout,
                                audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            avcodec_free_context(&audio);
            return false;
        }
        return true;
    }

    // The frame as BGRA, by the colour matrix and range the stream is tagged
    // with (BT.601 and video range where it says nothing); false when it
    // cannot be converted (a fatal error).
    bool Convert(Picture* out) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        if (!desc) return false;
        int matrix = SWS_CS_DEFAULT;
        switch (frame->colorspace) {
        case AVCOL_SPC_BT709: matrix = SWS_CS_ITU709; break;
        case AVCOL_SPC_FCC: matrix = SWS_CS_FCC; break;
        case AVCOL_SPC_SMPTE240M: matrix = SWS_CS_SMPTE240M; break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: matrix = SWS_CS_BT2020; break;
        default: break;  // BT.601
        }
        const bool yuvj = frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
                          frame->format == AV_PIX_FMT_YUVJ444P || frame->format == AV_PIX_FMT_YUVJ440P ||
                          frame->format == AV_PIX_FMT_YUVJ411P;
        const int range = yuvj || frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        if (!sws || w != swsWidth || h != swsHeight || frame->format != swsFormat || matrix != swsMatrix ||
            range != swsRange) {
            sws_freeContext(sws);
            sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
            swsWidth = w;
            swsHeight = h;
            swsFormat = frame->format;
            swsMatrix = matrix;
            swsRange = range;
            if (!sws) return false;
            if (!(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3) {
                const int* table = sws_getCoefficients(matrix);
                sws_setColorspaceDetails(sws, table, range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                         1 << 16);
            }
        }
        out->width = w;
        out->height = h;
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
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
        out->pixels.resize(count);
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out->pixels.data()), nullptr, nullptr, nullptr};
        int pitches[4] = {w * 4, 0, 0, 0};
        if (sws_scale(sws, frame->data, frame->linesize, 0, h, planes, pitches) != h) return false;
        int64_t t = Time(frame->best_effort_timestamp, format->streams[videoIndex]->time_base);
        out->time = t == kNoTime ? 0 : t;
        return true;
    }

    // Appends the converted samples of `f` (null: flushes the resampler).
    // The first sample appended in a Decode call sets soundTime.
    bool Resample(const AVFrame* f, std::vector<int16_t>* sound) {
        int64_t at = f ? Time(f->best_effort_timestamp, format->streams[audioIndex]->time_base) : kNoTime;
        if (at == kNoTime) at = soundEnd == kNoTime ? 0 : soundEnd;  // goes on from the sound before
        if (soundTime == kNoTime) soundTime = at - swr_get_delay(swr, kSecond);  // the resampler's lag
        if (f && f->sample_rate > 0) soundEnd = at + av_rescale(f->nb_samples, kSecond, f->sample_rate);
        const int in = f ? f->nb_samples : 0;
        const int room = swr_get_out_samples(swr, in);
        if (room < 0) return false;
        if (room == 0) return true;
        const size_t base = sound->size();
        sound->resize(base + static_cast<size_t>(room) * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(sound->data() + base)};
        const int made = swr_convert(swr, outPlanes, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, in);
        if (made < 0) {
            sound->resize(base);
            return false;
        }
        sound->resize(base + static_cast<size_t>(made) * 2);
        return true;
    }

    // Hands a packet (null: the end) to a decoder. False on a fatal error:
    // decoders report damaged data under several codes, and only running
    // out of memory stops the movie.
    static bool Send(AVCodecContext* c, const AVPacket* p) { return avcodec_send_packet(c, p) != AVERROR(ENOMEM); }

    // Takes every sound frame the decoder has ready. False on a fatal error.
    bool ReceiveSound(std::vector<int16_t>* sound) {
        for (;;) {
            int r = avcodec_receive_frame(audio, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is dropped
            if (r < 0) return false;
            const bool ok = Resample(frame, sound);
            av_frame_unref(frame);
            if (!ok) return false;
        }
    }

    // Takes one picture the decoder has ready: 1 when it took one, 0 when
    // the decoder wants a packet first (or has drained), -1 on a fatal error.
    int ReceivePicture(std::vector<Picture>* pictures) {
        for (;;) {
            int r = avcodec_receive_frame(video, frame);
            if (r == AVERROR(EAGAIN)) return 0;
            if (r == AVERROR_EOF) {
                videoDrained = true;
                return 0;
            }
            if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is dropped
            if (r < 0) return -1;
            Picture p;
            const bool ok = Convert(&p);
            av_frame_unref(frame);
            if (!ok) return -1;
            pictures->push_back(std::move(p));
            return 1;
        }
    }

    // Reads one packet: sound is decoded at once, a video packet joins the
    // backlog. False on a fatal error.
    bool Read(std::vector<int16_t>* sound) {
        int r = av_read_frame(format, packet);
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
            AVPacket* kept = av_packet_alloc();
            if (!kept) ok = false;
            else {
                av_packet_move_ref(kept, packet);
                backlogBytes += static_cast<size_t>(std::max(0, kept->size));
                backlog.push_back(kept);
            }
        } else if (audio && index == audioIndex) {
            ok = Send(audio, packet) && ReceiveSound(sound);
        }
        av_packet_unref(packet);
        return ok;
    }

    Step Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound, bool wantPictures) {
        soundTime = kNoTime;
        if (!held.empty() || !heldSound.empty()) {
            for (Picture& p : held) pictures->push_back(std::move(p));
            sound->insert(sound->end(), heldSound.begin(), heldSound.end());
            soundTime = heldSoundTime;
            held.clear();
            heldSound.clear();
            return Step::More;
        }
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
                const bool ok = Send(video, p);
                av_packet_free(&p);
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

std::unique_ptr<MovieFile> MovieFile::Open(const std::string& linuxPath) {
    // A FIFO or a device in the file's place would block the open for good.
    struct stat st {};
    if (stat(linuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    impl->format = avformat_alloc_context();
    if (!impl->format) return nullptr;
    impl->format->format_whitelist = av_strdup(kContainers);
    impl->format->protocol_whitelist = av_strdup("file");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + linuxPath;
    int r = avformat_open_input(&impl->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        impl->format = nullptr;  // freed by the failed open
        return nullptr;
    }
    if (avformat_find_stream_info(impl->format, nullptr) < 0) return nullptr;
    Impl& m = *impl;
    m.videoIndex = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.videoIndex < 0) return nullptr;
    const AVStream* vs = m.format->streams[m.videoIndex];
    const AVCodecParameters* vp = vs->codecpar;
    if (vp->width <= 0 || vp->height <= 0 || vp->width > kMaxSide || vp->height > kMaxSide) return nullptr;
    m.video = Impl::OpenDecoder(vs);
    if (!m.video) return nullptr;
    m.audioIndex = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, m.videoIndex, nullptr, 0);
    if (m.audioIndex >= 0 && !m.OpenAudio(m.format->streams[m.audioIndex])) m.audioIndex = -1;
    for (unsigned i = 0; i < m.format->nb_streams; ++i)
        if (static_cast<int>(i) != m.videoIndex && static_cast<int>(i) != m.audioIndex)
            m.format->streams[i]->discard = AVDISCARD_ALL;
    // Time 0 is where the container starts, but never before the file's own
    // time 0: sound before it (an encoder's priming) is dropped.
    if (m.format->start_time != AV_NOPTS_VALUE)
        m.start = std::max<int64_t>(0, av_rescale_q(m.format->start_time, AVRational{1, AV_TIME_BASE}, k100ns));
    AVRational rate = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) m.frameDuration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), k100ns));
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.packet || !m.frame) return nullptr;
    // A movie shows at least one picture: decode up to it.
    for (int packets = 0; m.held.empty(); ++packets) {
        std::vector<Picture> pictures;
        std::vector<int16_t> sound;
        bool ended = m.inputEnded && m.videoDrained;
        Step s = ended ? Step::End : m.Decode(&pictures, &sound, true);
        for (Picture& p : pictures) m.held.push_back(std::move(p));
        if (m.heldSound.empty()) m.heldSoundTime = m.soundTime;
        m.heldSound.insert(m.heldSound.end(), sound.begin(), sound.end());
        if (s != Step::More || packets > 100000) return nullptr;
    }
    return std::unique_ptr<MovieFile>(new MovieFile(std::move(impl)));
}

bool MovieFile::HasAudio() const { return m->audio != nullptr; }

int64_t MovieFile::Duration() const {
    if (m->format->duration == AV_NOPTS_VALUE || m->format->duration <= 0) return 0;
    return av_rescale_q(m->format->duration, AVRational{1, AV_TIME_BASE}, k100ns);
}

int64_t MovieFile::FrameDuration() const { return m->frameDuration; }

int64_t MovieFile::ReadTime() const { return m->readTime; }
int64_t MovieFile::SoundTime() const { return m->soundTime; }
int64_t MovieFile::SoundEnd() const { return m->soundEnd; }
bool MovieFile::ReadEnded() const { return m->inputEnded; }
bool MovieFile::BacklogFull() const { return m->backlogBytes >= kMaxBacklogBytes; }

void MovieFile::Recycle(std::vector<uint32_t>&& pixels) {
    std::lock_guard<std::mutex> hold(m->spareLock);
    if (m->spare.size() < 4) m->spare.push_back(std::move(pixels));
}

MovieFile::Step MovieFile::Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound, bool wantPictures) {
    return m->Decode(pictures, sound, wantPictures);
}

bool MovieFile::Seek(int64_t time) {
    Impl& i = *m;
    const AVStream* vs = i.format->streams[i.videoIndex];
    int64_t ts = av_rescale_q(std::max<int64_t>(0, time) + i.start, k100ns, vs->time_base);
    if (av_seek_frame(i.format, i.videoIndex, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(i.format, -1, av_rescale_q(std::max<int64_t>(0, time) + i.start, k100ns, AVRational{1, AV_TIME_BASE}),
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(i.video);
    if (i.audio) {
        avcodec_flush_buffers(i.audio);
        swr_close(i.swr);
        if (swr_init(i.swr) < 0) return false;
    }
    i.DropBacklog();
    i.held.clear();
    i.heldSound.clear();
    i.heldSoundTime = kNoTime;
    i.inputEnded = false;
    i.videoFlushed = false;
    i.videoDrained = false;
    i.readTime = kNoTime;
    i.soundTime = kNoTime;
    i.soundEnd = kNoTime;
    return true;
}

}  // namespace gs::movie
