// FFmpeg's libraries, loaded when the process first needs them rather than
// at its start: linked, they and the hundred-odd libraries they bring would
// be mapped and bound before main(), tens of milliseconds on every launch.
// The game starts loading them in the background once its window,
// presenter and sound have started (GsStartLoadingMovieLibraries), and the
// first movie opened waits for the load.
// The calls of the movie reader go through ff::NAME, each the library's
// function of that name.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// X(library, name): every function the movie reader calls.
#define GS_FFMPEG_FUNCTIONS(X)                \
    X(avutil, av_channel_layout_compare)      \
    X(avutil, av_channel_layout_copy)         \
    X(avutil, av_channel_layout_default)      \
    X(avutil, av_channel_layout_uninit)       \
    X(avutil, av_dict_free)                   \
    X(avutil, av_dict_set)                    \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_log_set_level)               \
    X(avutil, av_pix_fmt_desc_get)            \
    X(avutil, av_rescale)                     \
    X(avutil, av_rescale_q)                   \
    X(avutil, av_strdup)                      \
    X(avutil, av_strerror)                    \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_move_ref)            \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_flush_buffers)         \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_get_name)              \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, av_seek_frame)                \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_close)                  \
    X(swresample, swr_convert)                \
    X(swresample, swr_free)                   \
    X(swresample, swr_get_delay)              \
    X(swresample, swr_get_out_samples)        \
    X(swresample, swr_init)                   \
    X(swscale, sws_freeContext)               \
    X(swscale, sws_getCoefficients)           \
    X(swscale, sws_getContext)                \
    X(swscale, sws_scale)                     \
    X(swscale, sws_setColorspaceDetails)

namespace gs::movie {

namespace ff {
#define GS_FFMPEG_DECLARE(library, name) extern decltype(&::name) name;
GS_FFMPEG_FUNCTIONS(GS_FFMPEG_DECLARE)
#undef GS_FFMPEG_DECLARE
}  // namespace ff

// Starts loading the libraries on a thread of their own (once; later calls
// do nothing).
void StartLoadingFfmpeg();
// Waits for the load (starting it if nobody has): true when every function
// above is there, false when a library or a function is missing (no movie
// can be read then). Once true, ff::NAME may be called from any thread.
bool FfmpegLoaded();

}  // namespace gs::movie
