// CGsPixelEnv: the pixel engine's shared state: which processor extensions
// the pixel loops have and may use, the 8-bit scratch surface of the text
// code and the rendered-string cache. One per process.
#pragma once

#include <cstdint>

class CGsSurface;
class CGsTextCache;
struct LOGFONTA;

class CGsPixelEnv {
public:
    CGsPixelEnv() = default;
    virtual ~CGsPixelEnv();  // deletes the scratch surface and the text cache
    virtual int AddRef() { return 0; }

    CGsPixelEnv(const CGsPixelEnv&) = delete;
    CGsPixelEnv& operator=(const CGsPixelEnv&) = delete;

    // The instance, made on first use (all flags 0, a 64 x 64 scratch).
    static CGsPixelEnv* GetInstance();
    // The instance when one exists, else null (nothing is made).
    static CGsPixelEnv* Existing();
    // Deletes the instance (the module's last release).
    static void DeleteInstance();

    // Feature bits of the processor: has-MMX = use-MMX = EDX bit 23,
    // has-SSE = bit 25, has-SSE2 = bit 26; use-SSE and use-SSE2 = 0;
    // has-AVX2 from CPUID leaf 7 and XGETBV, has-fast-string-move from
    // leaf 7. -> 1
    int ReadProcessorFeatures();

    // An 8-bit DIB-section surface of at least width x height: kept when it
    // is at least as wide and as high (cleared unless the same size was
    // asked last time), else made again at exactly that size. Null when it
    // cannot be made.
    CGsSurface* GetScratchSurface(int width, int height);

    // The rendered-string cache (made on first use): a hit copies the mask
    // into target (-> 1); a store keeps a copy of source's mask.
    int FindText(int width, int height, int edge, const char* text, const LOGFONTA* logFont, CGsSurface* target);
    void StoreText(int width, int height, int edge, const char* text, const LOGFONTA* logFont, CGsSurface* source);

    int32_t useMmx = 0, hasMmx = 0;
    int32_t useSse = 0, hasSse = 0;
    int32_t useSse2 = 0, hasSse2 = 0;
    int32_t useSpare = 0, hasSpare = 0;
    CGsSurface* scratch = nullptr;
    int32_t scratchWidth = 0, scratchHeight = 0;
    CGsTextCache* textCache = nullptr;
    // With use-MMX set, the blit loops' vector forms run: the AVX2 form when
    // this is set, else the SSE2 form.  Clearing use-MMX makes every loop
    // the plain one.
    int32_t hasAvx2 = 0;
    // The processor's string move copies a block at memory speed (CPUID
    // leaf 7's ERMS): the copy of a whole block takes it.  Without it the
    // string move runs in microcode several times slower than the C
    // library's copy, which takes its place.
    int32_t hasFastStringMove = 0;
};

// AVX2 may be used: the instance's has-AVX2 where there is an instance (a
// test may clear it), else the processor's and the system's own answer.
bool GsCanUseAvx2();
