// FFmpeg's Vorbis decoder for the comparison tests.
#include "ffmpeg_vorbis.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

namespace reference {
namespace {

// Decodes a Vorbis file with FFmpeg into interleaved 16-bit samples. DecodeVorbis opens the file,
// feeds the packets of its audio stream to the decoder and passes each frame to Take, which puts
// the channels in order and converts every sample with ToPcm. Full scale does not fit on the
// positive side: 1.0 becomes 32768 and is held at 32767, while -1.0 gives exactly -32768.
int16_t ToPcm(float v) {
    float s = std::nearbyint(v * 32768.0f);
    return static_cast<int16_t>(s > 32767.0f ? 32767.0f : (s < -32768.0f ? -32768.0f : s));
}

// Planar frames keep one array per channel, packed ones a single array where sample i of channel c
// is at i * ch + c. A frame in another format adds zeros.
void Take(const AVFrame* frame, std::vector<int16_t>* pcm) {
    const int ch = frame->ch_layout.nb_channels;
    for (int i = 0; i < frame->nb_samples; ++i)
        for (int c = 0; c < ch; ++c) {
            float v = 0;
            if (frame->format == AV_SAMPLE_FMT_FLTP)
                v = reinterpret_cast<const float*>(frame->extended_data[c])[i];
            else if (frame->format == AV_SAMPLE_FMT_FLT)
                v = reinterpret_cast<const float*>(frame->extended_data[0])[i * ch + c];
            pcm->push_back(ToPcm(v));
        }
}

}  // namespace

// The loop runs once, so that break leads to the shared release code from any step. On failure
// channels and rate stay untouched, and pcm is cleared only once the decoder is open.
bool DecodeVorbis(const std::string& path, std::vector<int16_t>* pcm, int* channels, int* rate) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return false;
    bool ok = false;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (avformat_find_stream_info(format, nullptr) < 0) break;
        int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) break;
        const AVCodec* decoder = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        if (decoder == nullptr || decoder->id != AV_CODEC_ID_VORBIS) break;
        codec = avcodec_alloc_context3(decoder);
        if (avcodec_parameters_to_context(codec, format->streams[index]->codecpar) < 0) break;
        if (avcodec_open2(codec, decoder, nullptr) < 0) break;
        pcm->clear();
        while (av_read_frame(format, packet) >= 0) {
            // One packet may yield several frames or none, so frames are taken until the decoder
            // asks for more. A packet it rejects is skipped.
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0)
                while (avcodec_receive_frame(codec, frame) == 0) Take(frame, pcm);
            av_packet_unref(packet);
        }
        // A null packet marks the end of input and makes the decoder give out the frames it still
        // holds.
        avcodec_send_packet(codec, nullptr);
        while (avcodec_receive_frame(codec, frame) == 0) Take(frame, pcm);
        *channels = codec->ch_layout.nb_channels;
        *rate = codec->sample_rate;
        ok = true;
    } while (false);
    // The free functions accept a null pointer, which codec still is after an early break.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return ok;
}

}  // namespace reference
