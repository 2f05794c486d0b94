/*
 * Finds pictures across a set of graphic packs, with higher-numbered packs taking precedence over
 * lower ones and over the base packs. Init reads the install type, looks for the data disc and
 * opens the packs, so it has to run before a lookup can find anything. LoadImage, WhyNotLoaded and
 * FindFile then walk the same SearchOrder list. The disc prompt and the image loader are callbacks
 * kept outside the single instance, so they outlive DeleteInstance.
 */
#include "data/resource_manager.h"

#include <cstdio>

#include "window/app_frame.h"
#include "window/game_window.h"
#include "base/registry.h"
#include "base/system_util.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"

namespace {

CSsResourceManager* g_resources = nullptr;
CSsResourceManager::DiscPrompt g_discPrompt = nullptr;
CSsResourceManager::PackImageLoader g_imageLoader = nullptr;

// The order matters: ChooseBasePack returns positions in this list, and entry 0 is the one pack
// Init cannot do without.
const char* const kBaseNames[CSsResourceManager::kBasePacks] = {"Graphic.pak", "GraphicA.pak", "GraphicB.pak",
                                                                "GraphicC.pak"};
const char kDiscProgram[] = "ZIZA\\ZIZA.EXE";
const char kDiscGraphics[] = "ZIZA\\Graphic.pak";

HWND MainWindowHandle() {
    CGsGameWindow* window = GsMainWindow();
    return window ? window->GetHandle() : nullptr;
}

// Compares three characters whatever the prefix, ignoring case, so prefixes must be three letters
// long; a shorter name does not match.
bool StartsWith(const char* name, const char* prefix) { return _strnicmp(name, prefix, 3) == 0; }

}  // namespace

// To have an effect this must be set before Init; without a prompt the wait for the disc ends
// after one more search.
void CSsResourceManager::SetDiscPrompt(DiscPrompt prompt) { g_discPrompt = prompt; }

void CSsResourceManager::SetPackImageLoader(PackImageLoader loader) { g_imageLoader = loader; }

CSsResourceManager* CSsResourceManager::GetInstance() {
    if (!g_resources) g_resources = new CSsResourceManager();
    return g_resources;
}

void CSsResourceManager::DeleteInstance() {
    delete g_resources;
    g_resources = nullptr;
}

CSsResourceManager::CSsResourceManager()
    : m_installType(SS_INSTALL_FULL), m_reserved1(0), m_resValue(0), m_reserved2(0) {}

CSsResourceManager::~CSsResourceManager() = default;

int CSsResourceManager::Init() {
    // 1. The install type and the value handed to the scripts.
    {
        CGsRegistry registry;
        registry.OpenOrCreate(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY);
        m_installType = static_cast<int>(registry.GetDword("Type", SS_INSTALL_FULL));
        m_resValue = static_cast<int>(registry.GetDword("Res", 0));
    }
    // 2.
    const std::string program = GsProgramFolder();
    m_dataRoot = program;
    // 3, 4. The disc: searched once whatever the install type; asked for
    // while the install type needs it and the player does not give up.
    CGsSystemUtil system;
    std::string drive;
    bool found = system.FindDiscDrive(kDiscProgram, kDiscGraphics, &drive) != 0;
    if (!found && m_installType != SS_INSTALL_FULL) {
        const UINT prompt = m_installType == SS_INSTALL_DISC_VOICES ? IDD_SS_DISC_FOR_SOUND : IDD_SS_DISC_TO_START;
        // Each round searches before asking, and a prompt that returns 0 ends the wait. Giving up
        // is not yet an error: step 7 fails only when the graphics must come from the disc.
        for (;;) {
            found = system.FindDiscDrive(kDiscProgram, kDiscGraphics, &drive) != 0;
            if (found) break;
            if (!g_discPrompt || g_discPrompt(MainWindowHandle(), prompt) == 0) break;
        }
    }
    // 5.
    if (found) m_dataRoot = drive + "ZIZA";
    // 6. The numbered packs, always from the program folder.
    char name[32];
    for (int n = kNumberedPacks; n >= 1; --n) {
        std::snprintf(name, sizeof name, "Graphic%02d.pak", n);
        // The highest number lands in slot 0 and is searched first. The result is ignored because
        // a pack that did not open has no entries and is simply passed over.
        m_numberedPacks[kNumberedPacks - n].Open(name, program.c_str());
    }
    // 7. The base packs.
    std::string baseFolder = program;
    if (m_installType == SS_INSTALL_DISC_GRAPHICS) {
        if (!found) {
            std::fprintf(stderr, "ziza: the data disc was not found: no optical drive holds %s and %s\n", kDiscProgram,
                         kDiscGraphics);
            return 0;
        }
        baseFolder = m_dataRoot;
    }
    for (int i = kBasePacks - 1; i >= 1; --i) m_basePacks[i].Open(kBaseNames[i], baseFolder.c_str());
    // 8.
    if (!m_basePacks[0].Open(kBaseNames[0], baseFolder.c_str())) {
        std::string where;
        GsEnginePathToLinux(m_basePacks[0].GetPath().c_str(), &where);
        std::fprintf(stderr, "ziza: %s is missing or damaged (looked for %s)\n", kBaseNames[0],
                     where.empty() ? m_basePacks[0].GetPath().c_str() : where.c_str());
        return 0;
    }
    return 1;
}

int CSsResourceManager::ChooseBasePack(const char* name) {
    if (!name) return 0;
    if (StartsWith(name, "bsx")) return 1;
    if (StartsWith(name, "bsy")) return 3;
    if (StartsWith(name, "fsx")) return 2;
    if (StartsWith(name, "fsy")) return 3;
    return 0;
}

void CSsResourceManager::SearchOrder(const char* name, CGsPackFile* order[kNumberedPacks + 6]) {
    int n = 0;
    for (int i = 0; i < kNumberedPacks; ++i) order[n++] = &m_numberedPacks[i];
    // The chosen pack comes ahead of the base packs and appears again among them: for "bsx01" the
    // order is GraphicA, then C, B, A and Graphic.pak. One chosen pack, four base packs and the
    // closing null make up the 6 extra slots.
    order[n++] = &m_basePacks[ChooseBasePack(name)];
    for (int i = kBasePacks - 1; i >= 0; --i) order[n++] = &m_basePacks[i];
    order[n] = nullptr;
}

int CSsResourceManager::LoadImage(CGsSurface* surface, const char* name, int eightBit) {
    if (!surface || !name) return 0;
    CGsPackFile* order[kNumberedPacks + 6];
    SearchOrder(name, order);
    // A copy the loader rejects does not end the search, as a later pack may hold one that loads.
    // FindEntry runs first and makes the entry current before the loader gets the pack.
    for (int i = 0; order[i]; ++i)
        if (order[i]->FindEntry(name) && g_imageLoader && g_imageLoader(surface, name, order[i], eightBit ? 8 : 32))
            return 1;
    return 0;
}

std::string CSsResourceManager::WhyNotLoaded(const char* name) {
    CGsPackFile* order[kNumberedPacks + 6];
    SearchOrder(name ? name : "", order);
    for (int i = 0; name && order[i]; ++i) {
        // Only the first pack holding the name is reported, though LoadImage may have tried others
        // too.
        if (!order[i]->FindEntry(name)) continue;
        const std::string& path = order[i]->GetPath();
        const std::string pack = path.substr(path.rfind('\\') + 1);
        if (order[i]->GetEntry(order[i]->GetCurrentEntry()).size == 0) return "is empty in " + pack;
        return "in " + pack + " is not a picture that can be read";
    }
    return "is not in the graphic packs";
}

int CSsResourceManager::FindFile(const char* name) {
    if (!name) return 0;
    CGsPackFile* order[kNumberedPacks + 6];
    SearchOrder(name, order);
    // A match shows that the name exists, not that its picture can be read.
    for (int i = 0; order[i]; ++i)
        if (order[i]->FindEntry(name)) return 1;
    return 0;
}
