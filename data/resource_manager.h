// CSsResourceManager: the graphic packs and where the game's data lie. The
// install type (registry "Type") says which packs stay on the data disc:
// 3 none, 2 the two base voice packs, 1 also the base graphic packs. At
// start-up the manager finds the disc (asking for it when the install type
// needs it), opens the ten numbered and the four base graphic packs, and
// from then on loads named pictures from them in a fixed search order:
// Graphic10.pak down to Graphic01.pak, the base pack the name's first three
// letters choose, then GraphicC, B, A and Graphic.pak.
#pragma once

#include <string>

#include "data/pack_file.h"
#include "win32/types.h"

class CGsSurface;

// Install types (registry value "Type").
enum SsInstallType : int {
    SS_INSTALL_DISC_GRAPHICS = 1,  // base graphic and voice packs on the disc
    SS_INSTALL_DISC_VOICES = 2,    // the two base voice packs on the disc
    SS_INSTALL_FULL = 3,           // everything in the program folder
};

// Dialog templates of the insert-the-disc prompts.
enum : int {
    IDD_SS_DISC_TO_START = 143,   // retry or stop
    IDD_SS_DISC_FOR_SOUND = 144,  // retry or play without the disc's voices
};

class CSsResourceManager {
public:
    enum : int { kBasePacks = 4, kNumberedPacks = 10 };

    // What the resource manager reaches of the folders above it, lent by
    // app/ at start-up. The disc prompt (dialog template `prompt` over
    // `owner`): 1 to look again, 0 to give up; none gives up. The picture
    // reader of a pack entry into a surface: 1 when it loaded; none loads
    // nothing.
    using DiscPrompt = int (*)(HWND owner, UINT prompt);
    using PackImageLoader = int (*)(CGsSurface* surface, const char* name, CGsPackFile* pack, int bpp);
    static void SetDiscPrompt(DiscPrompt prompt);
    static void SetPackImageLoader(PackImageLoader loader);

    static CSsResourceManager* GetInstance();
    static void DeleteInstance();

    CSsResourceManager();
    virtual ~CSsResourceManager();  // closes the numbered packs, then the base packs
    CSsResourceManager(const CSsResourceManager&) = delete;
    CSsResourceManager& operator=(const CSsResourceManager&) = delete;

    // 1 when "Graphic.pak" opened. A failure says on stderr what was looked
    // for and where.
    int Init();
    // 1 when some graphic pack delivered the picture (8 bits per pixel when
    // eightBit is set, else 32).
    int LoadImage(CGsSurface* surface, const char* name, int eightBit);
    // 1 when some graphic pack holds the name (same order).
    int FindFile(const char* name);
    // Why LoadImage of the name failed, as words that follow the name: "is
    // not in the graphic packs", "is empty in Graphic.pak" (an entry of no
    // bytes), "in Graphic.pak is not a picture that can be read".
    std::string WhyNotLoaded(const char* name);

    int GetInstallType() const { return m_installType; }
    int GetReserved1() const { return m_reserved1; }
    int GetResValue() const { return m_resValue; }
    int GetReserved2() const { return m_reserved2; }
    // The program folder, or the disc's "ZIZA" folder when the disc was found.
    const std::string& GetDataRoot() const { return m_dataRoot; }
    // The version word of Graphic.pak's header.
    uint32_t GetGraphicVersion() const { return m_basePacks[0].GetHeader().version; }

    // The base pack (0-3) that a name's first three letters choose.
    static int ChooseBasePack(const char* name);

private:
    // The packs in search order for a name, ending with null.
    void SearchOrder(const char* name, CGsPackFile* order[kNumberedPacks + 6]);

    int m_installType;
    int m_reserved1;  // always 0
    int m_resValue;
    int m_reserved2;  // always 0
    std::string m_dataRoot;
    CGsPackFile m_basePacks[kBasePacks];
    CGsPackFile m_numberedPacks[kNumberedPacks];
};
