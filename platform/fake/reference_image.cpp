// FFmpeg's PNG and BMP decoders as the tests' second opinion on pictures.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <fstream>
#include <iterator>

#include "gsfake/reference_image.h"

namespace gsfake {

// Decodes a PNG or BMP with FFmpeg into 32-bit pixels for comparison. The file is read whole, its
// first bytes choose the decoder, and it goes in as a single packet; the frame that comes out is
// converted to BGRA at its own size. The result is false for an unreadable or unknown file or a
// failed step, and *out may already be changed if the conversion itself fails.
bool ReferenceDecode(const std::string& linuxPath, ReferenceImage* out) {
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AVCodecID id = AV_CODEC_ID_NONE;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) id = AV_CODEC_ID_PNG;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') id = AV_CODEC_ID_BMP;
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec) return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    if (ctx && packet && frame && avcodec_open2(ctx, codec, nullptr) == 0 &&
        av_new_packet(packet, int(bytes.size())) == 0) {
        // av_new_packet adds the zeroed padding that decoders may read past the data, which
        // `bytes` lacks; hence the copy.
        std::memcpy(packet->data, bytes.data(), bytes.size());
        if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
            const AVPixelFormat format = AVPixelFormat(frame->format);
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
            SwsContext* sws = sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                                             AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            if (sws && desc) {
                out->width = frame->width;
                out->height = frame->height;
                // A paletted format counts as having alpha, since its palette entries carry an
                // alpha byte, even if the picture is opaque.
                out->alpha = (desc->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) != 0;
                out->pixels.assign(size_t(frame->width) * size_t(frame->height), 0);
                uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out->pixels.data()), nullptr, nullptr, nullptr};
                // BGRA is packed in one plane with no gap between rows: a picture 100 wide has a
                // stride of 400 bytes.
                int dstStride[4] = {frame->width * 4, 0, 0, 0};
                ok = sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == frame->height;
            }
            sws_freeContext(sws);
        }
    }
    // Reached on success and failure alike; these calls accept pointers that were never allocated.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return ok;
}

}  // namespace gsfake
