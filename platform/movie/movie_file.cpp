// Demuxing and decoding of one movie file over libavformat, libavcodec,
// libswscale and libswresample (one decoding thread each, so a movie
// decodes the same way on every run).
#include "movie/movie_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace gs::movie {

namespace {

// The containers of plain movies. Play lists, concatenation lists and
// picture sequences, which name further files, are not among them.
constexpr const char* kContainers = "matroska,webm,ogg,avi,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo";

constexpr AVRational k100ns{1, 10000000};

}  // namespace

struct MovieFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    SwsContext* sws = nullptr;
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int64_t start = 0;  // the container's first time, 100-ns units
    int64_t frameDuration = 400000;
    bool inputEnded = false;
    bool videoDrained = false;
    bool audioDrained = true;
    bool swrFlushed = false;
    bool soundTimed = false;
    int64_t soundStart = 0;
    std::vector<Picture> held;  // decoded while opening
    std::mutex spareLock;
    std::vector<std::vector<uint32_t>> spare;  // pixels of shown pictures
    std::vector<int16_t> heldSound;

    ~Impl() {
        sws_freeContext(sws);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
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
        if (ts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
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
        audioDrained = false;
        return true;
    }

    // The frame as BGRA; false when it cannot be converted (a fatal error).
    bool Convert(Picture* out) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
        if (!sws || w != swsWidth || h != swsHeight || frame->format != swsFormat) {
            sws_freeContext(sws);
            sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
            swsWidth = w;
            swsHeight = h;
            swsFormat = frame->format;
            if (!sws) return false;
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
        out->time = t == AV_NOPTS_VALUE ? 0 : t;
        return true;
    }

    // Appends the converted samples of `frame` (null: flushes the resampler).
    bool Resample(const AVFrame* f, std::vector<int16_t>* sound) {
        const int in = f ? f->nb_samples : 0;
        const int room = swr_get_out_samples(swr, in);
        if (room < 0) return false;
        if (room == 0) return true;
        const size_t at = sound->size();
        sound->resize(at + static_cast<size_t>(room) * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(sound->data() + at)};
        const int made = swr_convert(swr, outPlanes, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, in);
        if (made < 0) {
            sound->resize(at);
            return false;
        }
        sound->resize(at + static_cast<size_t>(made) * 2);
        return true;
    }

    // Takes every frame the decoder has ready. False on a fatal error.
    bool Receive(AVCodecContext* c, std::vector<Picture>* pictures, std::vector<int16_t>* sound) {
        for (;;) {
            int r = avcodec_receive_frame(c, frame);
            if (r == AVERROR(EAGAIN)) return true;
            if (r == AVERROR_EOF) {
                if (c == video) videoDrained = true;
                else audioDrained = true;
                return true;
            }
            if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is dropped
            if (r < 0) return false;
            bool ok = true;
            if (c == video) {
                Picture p;
                ok = Convert(&p);
                if (ok) pictures->push_back(std::move(p));
            } else {
                if (!soundTimed) {
                    soundTimed = true;
                    int64_t t = Time(frame->best_effort_timestamp, format->streams[audioIndex]->time_base);
                    soundStart = t == AV_NOPTS_VALUE ? 0 : t;
                }
                ok = Resample(frame, sound);
            }
            av_frame_unref(frame);
            if (!ok) return false;
        }
    }

    bool Send(AVCodecContext* c, const AVPacket* p, std::vector<Picture>* pictures, std::vector<int16_t>* sound) {
        int r = avcodec_send_packet(c, p);
        if (r == AVERROR(EAGAIN)) {
            if (!Receive(c, pictures, sound)) return false;
            r = avcodec_send_packet(c, p);
        }
        if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR_EOF && r != AVERROR(EAGAIN)) {
            // Decoders report damaged data under several codes; only running
            // out of memory stops the movie.
            if (r == AVERROR(ENOMEM)) return false;
        }
        return Receive(c, pictures, sound);
    }

    Step Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound) {
        if (!held.empty() || !heldSound.empty()) {
            for (Picture& p : held) pictures->push_back(std::move(p));
            sound->insert(sound->end(), heldSound.begin(), heldSound.end());
            held.clear();
            heldSound.clear();
            return Step::More;
        }
        if (!inputEnded) {
            int r = av_read_frame(format, packet);
            if (r == AVERROR(ENOMEM)) return Step::Fatal;
            if (r < 0) {
                // The end, or a damaged container: what was read is the movie.
                inputEnded = true;
                if (!Send(video, nullptr, pictures, sound)) return Step::Fatal;
                if (audio && !Send(audio, nullptr, pictures, sound)) return Step::Fatal;
                return Step::More;
            }
            bool ok = true;
            if (packet->stream_index == videoIndex) ok = Send(video, packet, pictures, sound);
            else if (audio && packet->stream_index == audioIndex) ok = Send(audio, packet, pictures, sound);
            av_packet_unref(packet);
            return ok ? Step::More : Step::Fatal;
        }
        if (!videoDrained && !Receive(video, pictures, sound)) return Step::Fatal;
        if (audio && !audioDrained && !Receive(audio, pictures, sound)) return Step::Fatal;
        // A decoder that keeps nothing back counts as drained.
        videoDrained = true;
        audioDrained = true;
        if (audio && !swrFlushed) {
            swrFlushed = true;
            if (!Resample(nullptr, sound)) return Step::Fatal;
            return Step::More;
        }
        return Step::End;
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
    if (m.format->start_time != AV_NOPTS_VALUE)
        m.start = av_rescale_q(m.format->start_time, AVRational{1, AV_TIME_BASE}, k100ns);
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
        Step s = ended ? Step::End : m.Decode(&pictures, &sound);
        for (Picture& p : pictures) m.held.push_back(std::move(p));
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

int64_t MovieFile::SoundStart() const { return m->soundStart; }

void MovieFile::Recycle(std::vector<uint32_t>&& pixels) {
    std::lock_guard<std::mutex> hold(m->spareLock);
    if (m->spare.size() < 8) m->spare.push_back(std::move(pixels));
}

MovieFile::Step MovieFile::Decode(std::vector<Picture>* pictures, std::vector<int16_t>* sound) {
    return m->Decode(pictures, sound);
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
    i.held.clear();
    i.heldSound.clear();
    i.inputEnded = false;
    i.videoDrained = false;
    i.audioDrained = i.audio == nullptr;
    i.swrFlushed = false;
    i.soundTimed = false;
    i.soundStart = 0;
    return true;
}

}  // namespace gs::movie
