// A small movie file written with libavformat and libavcodec for the tests,
// the fuzz corpus and the movie benchmark: MPEG-4 pictures (each a plain
// grey whose level tells the picture's number, a plain colour, or a moving
// pattern, optionally tagged with a colour matrix and range) and optional
// Vorbis sound (a 440 Hz tone, possibly starting after the pictures), in
// Matroska or another container; and movies of the codecs and containers
// game authors use, made with the ffmpeg command-line tool (EncodeAll).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace moviewriter {

struct Spec {
    const char* container = "matroska";
    int width = 64;
    int height = 36;
    int fps = 10;
    int frames = 10;       // 0: no video stream
    bool pattern = false;  // false: picture n is grey LevelOf(n)
    int luma = -1;         // >= 0: every picture is this Y, Cb, Cr
    int cb = 128, cr = 128;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    double soundSeconds = 0;  // 0: no sound stream
    double soundDelay = 0;    // the time of the first sample
    int soundRate = 48000;
};

// The grey of picture n (kept away from the ends of the video range).
inline int LevelOf(int n) { return 40 + (n * 24) % 176; }

inline bool Write(const std::string& path, const Spec& spec) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, spec.container, path.c_str()) < 0) return false;
    out->flags |= AVFMT_FLAG_BITEXACT;
    bool ok = true;
    AVCodecContext* v = nullptr;
    AVCodecContext* a = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto open = [&](AVCodecContext* c, AVStream** s) {
        if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        c->flags |= AV_CODEC_FLAG_BITEXACT;
        c->thread_count = 1;
        if (avcodec_open2(c, c->codec, nullptr) < 0) return false;
        *s = avformat_new_stream(out, nullptr);
        if (!*s) return false;
        (*s)->time_base = c->time_base;
        return avcodec_parameters_from_context((*s)->codecpar, c) >= 0;
    };
    if (spec.frames > 0) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        v = codec ? avcodec_alloc_context3(codec) : nullptr;
        ok = v != nullptr;
        if (ok) {
            v->width = spec.width;
            v->height = spec.height;
            v->pix_fmt = AV_PIX_FMT_YUV420P;
            v->time_base = AVRational{1, spec.fps};
            v->framerate = AVRational{spec.fps, 1};
            v->gop_size = spec.fps;
            v->max_b_frames = 0;
            v->colorspace = spec.matrix;
            v->color_range = spec.range;
            v->global_quality = FF_QP2LAMBDA * 3;
            v->flags |= AV_CODEC_FLAG_QSCALE;
            ok = open(v, &vs);
        }
    }
    if (ok && spec.soundSeconds > 0) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis");
        a = codec ? avcodec_alloc_context3(codec) : nullptr;
        ok = a != nullptr;
        if (ok) {
            a->sample_rate = spec.soundRate;
            a->sample_fmt = AV_SAMPLE_FMT_FLTP;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&a->ch_layout, &stereo);
            a->time_base = AVRational{1, spec.soundRate};
            a->bit_rate = 64000;
            ok = open(a, &as);
        }
    }
    if (ok && !(out->oformat->flags & AVFMT_NOFILE)) ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    AVDictionary* muxOptions = nullptr;
    if (ok) ok = avformat_write_header(out, &muxOptions) >= 0;
    av_dict_free(&muxOptions);

    auto drain = [&](AVCodecContext* c, AVStream* s) {
        while (ok) {
            int r = avcodec_receive_packet(c, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) {
                ok = false;
                return;
            }
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
    };
    // Sound and pictures in time order, so the file interleaves them.
    int picture = 0;
    int64_t sample = 0;
    const int64_t samples = a ? static_cast<int64_t>(spec.soundSeconds * spec.soundRate) : 0;
    const int64_t delay = static_cast<int64_t>(spec.soundDelay * spec.soundRate);
    while (ok && ((v && picture < spec.frames) || (a && sample < samples))) {
        const double vt = v && picture < spec.frames ? double(picture) / spec.fps : 1e30;
        const double at = a && sample < samples ? double(sample + delay) / spec.soundRate : 1e30;
        av_frame_unref(frame);
        if (vt <= at) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = spec.width;
            frame->height = spec.height;
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok) break;
            const int level = spec.luma >= 0 ? spec.luma : LevelOf(picture);
            for (int y = 0; y < spec.height; ++y)
                for (int x = 0; x < spec.width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] =
                        static_cast<uint8_t>(spec.pattern ? 16 + (x + y * 3 + picture * 8) % 220 : level);
            for (int y = 0; y < spec.height / 2; ++y)
                for (int x = 0; x < spec.width / 2; ++x) {
                    frame->data[1][y * frame->linesize[1] + x] =
                        static_cast<uint8_t>(spec.pattern ? 64 + (x + picture) % 128 : spec.cb);
                    frame->data[2][y * frame->linesize[2] + x] =
                        static_cast<uint8_t>(spec.pattern ? 64 + (y * 2) % 128 : spec.cr);
                }
            frame->pts = picture++;
            ok = avcodec_send_frame(v, frame) >= 0;
            drain(v, vs);
        } else {
            const int n =
                static_cast<int>(std::min<int64_t>(a->frame_size > 0 ? a->frame_size : 1024, samples - sample));
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->nb_samples = n;
            frame->sample_rate = spec.soundRate;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&frame->ch_layout, &stereo);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok) break;
            for (int i = 0; i < n; ++i) {
                const float s = 0.3f * std::sin(2.0 * 3.14159265358979 * 440.0 * double(sample + i) / spec.soundRate);
                reinterpret_cast<float*>(frame->data[0])[i] = s;
                reinterpret_cast<float*>(frame->data[1])[i] = s;
            }
            frame->pts = sample + delay;
            sample += n;
            ok = avcodec_send_frame(a, frame) >= 0;
            drain(a, as);
        }
    }
    if (ok && v) {
        avcodec_send_frame(v, nullptr);
        drain(v, vs);
    }
    if (ok && a) {
        avcodec_send_frame(a, nullptr);
        drain(a, as);
    }
    if (ok) ok = av_write_trailer(out) >= 0;
    if (out->pb && !(out->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    avformat_free_context(out);
    return ok;
}

// A movie made by the ffmpeg tool: `seconds` of 64x64 pictures at `fps`
// whose top half has luma 40 + 16 * (n % 10) and bottom half 40 + 16 *
// (n / 10) for picture n (PictureLuma gives the luma of a digit), and,
// unless `audio` is empty, `soundSeconds` of sound, silent up to
// `soundFrom` and a 440 Hz tone from there on, in the container the path's
// extension names, a key frame every `gop` pictures. `video` and `audio`
// are ffmpeg encoder arguments ("-c:v libx264 -qp 4").
struct Encoding {
    std::string video;
    std::string audio;
    int fps = 25;
    double seconds = 2;
    double soundSeconds = 2;
    double soundFrom = 0;
    int gop = 25;
};

inline int PictureLuma(int digit) { return 40 + 16 * digit; }

// The shell command that makes the movie at `path`: written under another
// name and renamed when whole.
inline std::string EncodeCommand(const std::string& path, const Encoding& e) {
    char video[512];
    std::snprintf(video, sizeof video,
                  "-f lavfi -i \"color=c=black:s=64x64:r=%d:d=%g,format=yuv420p,"
                  "geq=lum='if(lt(Y,32),40+16*mod(N,10),40+16*floor(N/10))':cb=128:cr=128\"",
                  e.fps, e.seconds);
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + std::string(video);
    if (!e.audio.empty()) {
        char sound[256];
        std::snprintf(sound, sizeof sound,
                      " -f lavfi -i \"aevalsrc='if(gte(t,%g),0.3*sin(2*PI*440*t),0)':s=48000:c=stereo:d=%g\"",
                      e.soundFrom, e.soundSeconds);
        command += sound;
    }
    command += " -map 0:v " + e.video + " -g " + std::to_string(e.gop);
    if (!e.audio.empty()) command += " -map 1:a " + e.audio;
    const size_t dot = path.rfind('.');
    const std::string part = path.substr(0, dot) + ".part" + path.substr(dot);
    command += " -threads 1 \"" + part + "\" 2>/dev/null && mv \"" + part + "\" \"" + path + "\"";
    return command;
}

// Makes every movie at once (each ffmpeg takes a while to start); a movie
// ffmpeg could not make is absent afterwards.
inline void EncodeAll(const std::vector<std::pair<std::string, Encoding>>& movies) {
    std::string script;
    for (const auto& [path, e] : movies) script += "(" + EncodeCommand(path, e) + ") & ";
    script += "wait";
    (void)std::system(script.c_str());
}

}  // namespace moviewriter
