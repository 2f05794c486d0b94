// The benchmarks time the forms of the blits and copies that the game runs:
// the pixel engine's start that they call reads the processor's features as
// the graphics module's first Init does, and every benchmark calls it (or
// starts the game itself) before it times anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/blit_vector.h"
#include "graphics/graphics.h"
#include "graphics/pixel_env.h"
#include "gsfake/fake.h"

namespace {

namespace fs = std::filesystem;

uint32_t Word(const char* s) {
    return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

// A processor with MMX, SSE, SSE2, AVX2 (saved by the system) and fast
// string moves.
void FakeAvx2Processor() {
    gsfake::SetCpuid(0, {7, Word("Genu"), Word("ntel"), Word("ineI")});
    gsfake::SetCpuid(1, {0x0683, 0, (1u << 27) | (1u << 28), (1u << 23) | (1u << 25) | (1u << 26)});
    gsfake::SetCpuid(7, {0, (1u << 5) | (1u << 9), 0, 0});
    gsfake::SetXgetbv(6);
}

TEST(BenchFeatures, ThePixelEngineStartReadsTheFeaturesAsTheModuleDoes) {
    gsfake::Fake fake;
    FakeAvx2Processor();
    // A pixel environment made by a first use (as a surface's text makes
    // it) has every flag clear: the blits would run the plain loops.
    CGsPixelEnv* env = CGsPixelEnv::GetInstance();
    EXPECT_EQ(gsblit::ChosenForm(), nullptr);
    GsStartPixelEngine();
    EXPECT_EQ(CGsPixelEnv::GetInstance(), env);
    EXPECT_EQ(env->useMmx, 1);
    EXPECT_EQ(env->hasAvx2, 1);
    EXPECT_EQ(env->hasFastStringMove, 1);
    EXPECT_EQ(gsblit::ChosenForm(), &gsblit::kAvx2Form);
    CGsPixelEnv::DeleteInstance();

    // The module's first Init gives the same flags.
    auto* graphics = new CGsGraphics;
    graphics->Init();
    env = CGsPixelEnv::GetInstance();
    EXPECT_EQ(env->useMmx, 1);
    EXPECT_EQ(env->hasAvx2, 1);
    EXPECT_EQ(env->hasFastStringMove, 1);
    graphics->Release();
    EXPECT_EQ(CGsPixelEnv::Existing(), nullptr);
}

// Every benchmark's main starts the pixel engine before its first timing (a
// benchmark added without it fails here); the start-up benchmark runs the
// game itself, whose graphics module reads them.
TEST(BenchFeatures, EveryBenchmarkStartsThePixelEngine) {
    const fs::path folder = fs::path(ZIZA_SOURCE_DIR) / "bench";
    int benchmarks = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".cpp") continue;
        ++benchmarks;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        const std::string name = entry.path().filename().string();
        if (name == "startup.cpp") {
            EXPECT_NE(source.find("WinMain("), std::string::npos) << name;
            continue;
        }
        const size_t main = source.find("int main(");
        ASSERT_NE(main, std::string::npos) << name << " has no main of its own";
        EXPECT_EQ(source.find("BENCHMARK_MAIN"), std::string::npos) << name;
        const size_t body = source.find('{', main);
        const size_t start = source.find("GsStartPixelEngine();", body);
        ASSERT_NE(start, std::string::npos) << name;
        // Its first statement: nothing is timed before it.
        const size_t firstStatement = source.find_first_not_of(" \n", body + 1);
        EXPECT_EQ(firstStatement, start) << name;
    }
    EXPECT_GE(benchmarks, 14);
}

}  // namespace
