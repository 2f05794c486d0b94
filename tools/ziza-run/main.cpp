// ziza-run: runs one script of a game folder headless, in one execution
// context on the fake back end's virtual clock, for a number of frames, and
// optionally writes the variables it set.
//
//   ziza-run GAME_DIR --script NAME --frames N [--dump-vars FILE]
//
// The dump holds one line per integer variable that is not 0 and per string
// variable that is not empty, banks 2, 4, 32 and 64 in that order:
//   bank[index] = value
// Exit status 0 after the frames ran; 1 with a message when the script pack
// "Scr.pak" or the script cannot be opened; 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "data/pack_file.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "script/script_standin.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ziza-run GAME_DIR --script NAME --frames N [--dump-vars FILE]\n");
    return 2;
}

std::string ToUtf8(const std::string& cp932)
{
    std::string out;
    return GsCp932ToUtf8(cp932, &out) ? out : cp932;
}

bool DumpVariables(CSsScriptData& data, const char* path)
{
    std::FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    for (int bank : {SS_BANK_SYSINT, SS_BANK_INT}) {
        for (int i = 0; i < SS_INT_VARS; ++i) {
            int v = 0;
            if (data.GetIntVar(bank, i, &v) && v != 0)
                std::fprintf(f, "%d[%d] = %d\n", bank, i, v);
        }
    }
    for (int bank : {SS_BANK_SYSSTR, SS_BANK_STR}) {
        for (int i = 0; i < SS_STR_VARS; ++i) {
            std::string s;
            if (data.GetStringVar(bank, i, &s) && !s.empty())
                std::fprintf(f, "%d[%d] = %s\n", bank, i, ToUtf8(s).c_str());
        }
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* gameDir = nullptr;
    const char* script = nullptr;
    const char* dump = nullptr;
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames < 0)
                return Usage();
        } else if (!std::strcmp(argv[i], "--dump-vars") && i + 1 < argc) {
            dump = argv[++i];
        } else if (argv[i][0] == '-' || gameDir) {
            return Usage();
        } else {
            gameDir = argv[i];
        }
    }
    if (!gameDir || !script || frames < 0)
        return Usage();

    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(gameDir, ec);
    std::string dumpPath = dump ? std::filesystem::absolute(dump, ec).string() : std::string();
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "ziza-run: %s is not a folder\n", gameDir);
        return 1;
    }

    gsfake::Fake fake;
    gsfake::SetTime(1000);
    // Audio follows the frames below: the mixer's passes and the fade steps
    // run on this thread by the virtual clock, so runs repeat exactly.
    gsfake::audio::UseManual();
    gsfake::audio::UseSynchronousFades();

    std::string folder;
    if (!GsLinuxPathToEngine(dir.c_str(), &folder)) {
        std::fprintf(stderr, "ziza-run: cannot use the folder %s\n", gameDir);
        return 1;
    }
    std::string name;
    if (!GsUtf8ToCp932(script, &name)) {
        std::fprintf(stderr, "ziza-run: the script name is not valid text\n");
        return 1;
    }

    auto data = std::make_unique<CSsScriptData>();
    CSsScript host;
    host.SetData(data.get());
    std::unique_ptr<CGsPackFile> packs[kSsScriptPacks];
    for (int n = 0; n < kSsScriptPacks; ++n) {
        char packName[16];
        if (n == 0)
            std::snprintf(packName, sizeof packName, "Scr.pak");
        else
            std::snprintf(packName, sizeof packName, "Scr%02d.pak", n);
        packs[n] = std::make_unique<CGsPackFile>();
        if (packs[n]->Open(packName, folder.c_str())) {
            host.SetScriptPack(n, packs[n].get());
        } else if (n == 0) {
            std::fprintf(stderr, "ziza-run: cannot open the script pack %s/Scr.pak\n", dir.c_str());
            return 1;
        }
    }

    std::unique_ptr<CSsScriptBin> contexts[kSsContexts];
    for (int i = 0; i < kSsContexts; ++i) {
        contexts[i] = std::make_unique<CSsScriptBin>(&host);
        host.SetContext(i, contexts[i].get());
    }
    if (!contexts[0]->Load(name.c_str())) {
        std::fprintf(stderr, "ziza-run: the script %s is not in the script packs of %s\n", script, dir.c_str());
        return 1;
    }

    // 60 frames per second on the virtual clock.
    const uint32_t start = gsfake::Now();
    SsFrameTick tick;
    uint32_t audioMs = 0;
    for (long f = 0; f < frames; ++f) {
        const uint32_t ms = uint32_t(f * 1000 / 60);
        gsfake::SetTime(start + ms);
        for (; audioMs + 10 <= ms; audioMs += 10) {
            gsfake::audio::RenderPasses(1, nullptr);
            if ((audioMs + 10) % 100 == 0) gsfake::audio::RunFadeStep();
        }
        tick.oddFrame = (f + 1) & 1;
        tick.thirdFrame = (f + 1) % 3 == 0;
        tick.skip = host.IsSkipping();
        host.GetContext(host.GetCurrentContext())->RunFrame(&host, &tick);
        if (host.quitRequested)
            break;
    }

    if (dump && !DumpVariables(*data, dumpPath.c_str())) {
        std::fprintf(stderr, "ziza-run: cannot write %s\n", dump);
        return 1;
    }
    return 0;
}
