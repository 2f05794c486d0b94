// A small audio fixture: the fake with the manual output and synchronous
// fades, a started audio engine, and a sound pack of Ogg Vorbis entries
// made with oggenc in the program folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/pack_builder.h"
#include "data/memory_stream.h"
#include "data/pack_file.h"
#include "game_folder.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "sound/ogg_fixture.h"
#include "sound/ogg_stream.h"
#include "sound/xaudio.h"

namespace voicefx {

constexpr int kPass = 480;

struct Sound {
    std::string name;
    int channels;
    int rate;
    int frames;
};

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gsfake::audio::UseManual();
        gsfake::audio::UseSynchronousFades();
        ASSERT_EQ(CGsXAudio::GetInstance()->StartEngine(), 1);
    }
    void TearDown() override { CGsXAudio::DeleteInstance(); }

    // Builds "Se.pak" from the sounds and opens it.
    void MakePack(const std::vector<Sound>& sounds) {
        std::vector<GsPackBuildEntry> entries;
        for (const Sound& s : sounds) {
            std::string path = oggfx::MakeOgg(gsfake::TempRoot(), s.name, s.channels, s.rate,
                                              oggfx::TonePcm(s.channels, s.rate, s.frames));
            ASSERT_FALSE(path.empty()) << "oggenc failed";
            entries.push_back({s.name, oggfx::ReadAll(path)});
            bytes[s.name] = entries.back().data;
        }
        entries.push_back({"broken", std::vector<uint8_t>(3000, 0x4F)});
        const std::string folder = gsfake::TempRoot() + "/program";
        ASSERT_TRUE(gstest::WritePack(folder + "/Se.pak", entries));
        std::string engineFolder;
        ASSERT_TRUE(GsLinuxPathToEngine(folder.c_str(), &engineFolder));
        ASSERT_EQ(pack.Open("Se.pak", engineFolder.c_str()), 1);
    }

    // The PCM the voice's own decoder gives for an entry (interleaved).
    std::vector<int16_t> Pcm(const std::string& name) {
        CGsMemoryStream stream;
        stream.SetData(bytes[name].data(), static_cast<int>(bytes[name].size()));
        CGsXAudioStreamVorbis s;
        WAVEFORMATEX f{};
        EXPECT_EQ(s.OpenStream(&stream, &f), 1);
        std::vector<int16_t> pcm;
        std::vector<int16_t> chunk(8192);
        for (;;) {
            int got = 0, end = 0;
            EXPECT_EQ(s.Decode(chunk.data(), static_cast<int>(chunk.size() * 2), &got, &end), 1);
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got / 2);
            if (end || got == 0) break;
        }
        return pcm;
    }

    std::vector<float> Render(int passes) {
        std::vector<float> out(static_cast<size_t>(passes) * kPass * 2);
        gsfake::audio::RenderPasses(passes, out.data());
        return out;
    }

    // One fade step after `ms` of the virtual clock.
    void Step(uint32_t ms) {
        gsfake::Advance(ms);
        gsfake::audio::RunFadeStep();
    }

    gsfake::Fake fake;
    CGsPackFile pack;
    std::map<std::string, std::vector<uint8_t>> bytes;
};

}  // namespace voicefx
