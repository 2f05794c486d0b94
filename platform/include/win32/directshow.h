// Movies as the engine plays them: the filter graph (created through
// CoCreateInstance) and the interfaces of it the engine uses: building the
// graph for a file, running and stopping it, its events, seeking, the video
// window and the sound's volume. The graph decodes on its own thread; its
// pictures are drawn into the owner window whenever the window's messages
// are pumped, and its sound is a voice of the seam's mixer.
#pragma once

#include "win32/ole.h"

typedef LONGLONG REFERENCE_TIME;  // 100-ns units
typedef LONG_PTR OAHWND;
typedef LONG_PTR OAEVENT;
typedef LONG OAFilterState;

#define OATRUE (-1)
#define OAFALSE 0

// Graph events.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

// Seeking flags.
#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1

// Failures of RenderFile.
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_INVALID_FILE_FORMAT ((HRESULT)0x8004022F)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227)

// {E436EBB3-524F-11CE-9F53-0020AF0BA770}
constexpr CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {56A868A9-0AD4-11CE-B03A-0020AF0BA770}
constexpr IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {56A868B1-0AD4-11CE-B03A-0020AF0BA770}
constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {56A868B6-0AD4-11CE-B03A-0020AF0BA770}
constexpr IID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {36B73880-C2C8-11CF-8B46-00805F6CEF60}
constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
// {56A868B4-0AD4-11CE-B03A-0020AF0BA770}
constexpr IID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {56A868B3-0AD4-11CE-B03A-0020AF0BA770}
constexpr IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

struct IGraphBuilder : IUnknown {
    // Builds the graph for a movie file (an engine path in UTF-16; a play
    // list must be null). Only plain movie files open: Matroska/WebM, Ogg,
    // AVI, MP4/QuickTime or MPEG, with a picture of at most 4096x4096 (sound
    // is optional). A second call fails with VFW_E_WRONG_STATE.
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    // Stops decoding and the sound; the position stays.
    virtual HRESULT Stop() = 0;
};

struct IMediaEvent : IUnknown {
    // The oldest pending event; E_ABORT when none is pending (waiting is
    // not supported: the time-out must be 0).
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaSeeking : IUnknown {
    // The position reached and the end of the movie, in 100-ns units.
    virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    // Only absolute positioning of the current position; the stop position
    // is kept (its flags must be AM_SEEKING_NoPositioning).
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
};

struct IVideoWindow : IUnknown {
    // Style, owner and message drain are kept only: the picture is drawn
    // into the owner itself, and input reaches the owner directly.
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT put_AutoShow(LONG autoShow) = 0;
    // Where the picture goes, in the owner's client units; the picture is
    // stretched into it and the rest of the window is black.
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT get_Visible(LONG* visible) = 0;
};

struct IBasicAudio : IUnknown {
    // Hundredths of a decibel, -10000 (silent) to 0 (full).
    virtual HRESULT put_Volume(LONG volume) = 0;
    virtual HRESULT get_Volume(LONG* volume) = 0;
};
