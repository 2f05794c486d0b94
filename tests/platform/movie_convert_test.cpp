// The conversion of decoded movie frames to BGRA pictures: narrow and odd
// sizes stay within the buffer the converter asks for (FFmpeg is not built
// with the address sanitizer, so a guard of known words behind the buffer
// tells what it wrote past the end), and every pixel of a picture is set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "movie/movie_file.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr uint32_t kGuard = 0x5A5A5A5Au;
constexpr size_t kGuardWords = 256;

// A frame of one grey (luma 126, no colour) in `format`.
AVFrame* GreyFrame(AVPixelFormat format, int width, int height) {
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const bool wide = d->comp[0].depth > 8;
    for (int plane = 0; plane < 4 && f->data[plane]; ++plane) {
        const int rows = plane == 0 || plane == 3 ? height : AV_CEIL_RSHIFT(height, d->log2_chroma_h);
        const int value = plane == 0 ? 126 : 128;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane];
            if (wide)
                for (int x = 0; x < f->linesize[plane] / 2; ++x)
                    reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value << (d->comp[0].depth - 8));
            else
                std::memset(row, value, static_cast<size_t>(f->linesize[plane]));
        }
    }
    return f;
}

TEST(FrameConverter, WritesNarrowAndOddPicturesWithinTheirBuffer) {
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_NV12};
    for (AVPixelFormat format : formats) {
        for (int height : {1, 2, 5}) {
            for (int width = 1; width <= 64; ++width) {
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(width) + "x" +
                             std::to_string(height));
                AVFrame* frame = GreyFrame(format, width, height);
                ASSERT_NE(frame, nullptr);
                const int pitch = gs::movie::FrameConverter::Pitch(width);
                const size_t size = gs::movie::FrameConverter::BufferPixels(width, height);
                ASSERT_GE(pitch, width);
                ASSERT_GE(size, size_t(pitch) * size_t(height - 1) + size_t(width));
                std::vector<uint32_t> buffer(size + kGuardWords, kGuard);
                gs::movie::FrameConverter converter;
                ASSERT_TRUE(converter.Convert(frame, buffer.data()));
                av_frame_free(&frame);
                size_t spoilt = 0;
                for (size_t i = size; i < buffer.size(); ++i) spoilt += buffer[i] != kGuard;
                EXPECT_EQ(spoilt, 0u);
                // Grey (dithered by a step at most) and opaque everywhere.
                const double grey = (126 - 16) * 255.0 / 219.0;
                int odd = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const uint32_t p = buffer[size_t(y) * pitch + x];
                        bool ok = p >> 24 == 0xFF;
                        for (int c = 0; c < 3; ++c) ok = ok && std::fabs(double((p >> (8 * c)) & 0xFF) - grey) <= 3.0;
                        odd += !ok;
                    }
                EXPECT_EQ(odd, 0);
            }
        }
    }
}

}  // namespace
