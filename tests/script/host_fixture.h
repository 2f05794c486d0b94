// A script host started as the game starts it, over a program folder in the
// fake's sandbox: the settings, then Init over the folder's "Scr.pak", then
// "SysEntry" in context 0; frames are ticked by hand on the virtual clock
// with the input snapshot set for each frame.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "window/app_frame.h"
#include "window/input.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "layers/layer_manager.h"
#include "message/menu_bar.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "script/exec_fixture.h"
#include "script/host.h"
#include "win32/resource.h"
#include "win32/window.h"

namespace fx {

class HostGame : public ::testing::Test {
protected:
    void TearDown() override {
        host.reset();
        CSsMenuBar::DeleteInstance();
        CSsLayerManager::DeleteInstance();
        CSsResourceManager::DeleteInstance();
        CSsConfigManager::DeleteInstance();
        CSsInput::GetInstance()->Clear();
    }

    // Writes "Scr.pak" (SysEntry and the other files) and starts the host.
    void Start(const Image& entry, std::vector<std::pair<std::string, Bytes>> others = {}) {
        others.insert(others.begin(), {"SysEntry", entry.Build()});
        ASSERT_TRUE(WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", others));
        Boot();
        ASSERT_EQ(host->Start(), 1);
    }

    // The host's Init over the program folder as it stands (with the
    // graphic pack and the screen layer the message window needs).
    void Boot() {
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
        CSsConfigManager::GetInstance()->Init();
        ASSERT_TRUE(gstest::WriteGraphicPack());
        ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
        ASSERT_EQ(CSsLayerManager::GetInstance()->InitScreen(nullptr), 1);
        host = std::make_unique<CSsScript>();
        ASSERT_EQ(host->Init(), 1);
    }

    // One tick with these snapshot bytes (virtual key, state), then 16 ms.
    void Tick(std::initializer_list<std::pair<int, int>> keys = {}) {
        CSsInput* input = CSsInput::GetInstance();
        for (const auto& [vk, state] : keys) input->snapshot[vk] = uint8_t(state);
        host->Tick();
        input->Clear();
        gsfake::Advance(16);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }

    int Int(int index, int bank = SS_BANK_INT) {
        int v = 0;
        host->GetData()->GetIntVar(bank, index, &v);
        return v;
    }
    std::string Str(int index, int bank = SS_BANK_STR) {
        std::string s;
        host->GetData()->GetStringVar(bank, index, &s);
        return s;
    }
    CSsScriptBin& Story() { return *host->GetContext(0); }

    gsfake::Fake fake;
    std::unique_ptr<CSsScript> host;
};

// Per-save integer n = v (the command "fill 1, n, 1, v").
inline void SetVar(Image& img, int n, int v) { img.Op(201, {1, n, 1, v}); }

}  // namespace fx
