// Saves survive a kill: a copy of the started game saves slots over and over
// (written at once, or in flight on the slot writer's worker, two at a time)
// and is killed (SIGKILL) at random moments while it writes them; after each
// kill every slot file is whole and is either the save it held before or the
// one being written, and once the game starts again no temp file is left in
// the save folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <random>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "asm_fixture.h"
#include "data/local_data_body.h"

namespace {

namespace fs = std::filesystem;
using fx::HostGame;

// Microseconds of the monotonic clock (how long to wait before a kill; no
// figure of it is checked).
double NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

fs::path SaveFolder() { return fs::path(gsfake::TempRoot()) / "program" / "SAVE"; }

constexpr int kSlots = 3;
constexpr int kBodySlot = 9;     // the game's save that the copy writes again
constexpr size_t kInFlight = 2;  // writes in flight at once in the copy that writes so

// The story only waits: the saves are made from outside it.
const char* const kStory = R"(
    fill 1, 7, 1, 1
    waitnoskip 1000000
)";

class SaveKill : public HostGame {
protected:
    void StartStory() {
        ASSERT_TRUE(
            fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", asmtest::Assemble(kStory)}}));
        Boot();
        ASSERT_EQ(host->Start(), 1);
        Ticks(2);
    }

    // The child: saves generation g, g + 1, ... of the body into slot
    // g % kSlots (the generation is its save-time word), with the system
    // flags, and reports each finished save on the pipe. It never returns;
    // the kill ends it.
    [[noreturn]] void SaveForever(CSsLocalDataBody* body, int firstGeneration, int reportFd) {
        for (int g = firstGeneration;; ++g) {
            body->SetWord(CSsLocalDataBody::kWordSaveTime, g);
            if (CSsConfigManager::GetInstance()->SaveLocalData(body, g % kSlots) != 1 || host->SaveSystemData() != 1)
                _exit(3);
            if (write(reportFd, &g, sizeof g) != sizeof g) _exit(4);
        }
    }

    // The same with the writes in flight: generation g is queued while g - 1
    // may still be written, and each is reported once its write has ended.
    // (The copy's writer thread is its own: the test made no write in
    // flight before the fork.)
    [[noreturn]] void SaveInFlightForever(const CSsLocalDataBody* body, int firstGeneration, int reportFd) {
        CSsConfigManager* config = CSsConfigManager::GetInstance();
        std::deque<std::pair<int, int>> flying;  // generation, ticket
        for (int g = firstGeneration;; ++g) {
            std::unique_ptr<CSsLocalDataBody> copy = body->Clone();
            copy->SetWord(CSsLocalDataBody::kWordSaveTime, g);
            const int ticket = config->StartSaveLocalData(std::move(copy), g % kSlots);
            if (ticket <= 0) _exit(3);
            flying.push_back({g, ticket});
            if (flying.size() < kInFlight) continue;
            const auto [done, oldest] = flying.front();
            flying.pop_front();
            if (config->SaveResult(oldest, true) != 1 || host->SaveSystemData() != 1) _exit(3);
            if (write(reportFd, &done, sizeof done) != sizeof done) _exit(4);
        }
    }

    // Kills copies of the game while they save (in flight or not) and
    // checks the slots after each kill.
    void KillWhileSaving(bool inFlight);

    std::vector<std::string> TempFiles() {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(SaveFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos) found.push_back(name);
        }
        return found;
    }

    // The generation a slot file holds, read whole (every block unpacked);
    // 0 when there is no file, -1 when it does not read.
    int GenerationOf(int slot) {
        if (!fs::exists(SaveFolder() / ("data00" + std::to_string(slot) + ".sav"))) return 0;
        CSsLocalDataBody body;
        if (CSsConfigManager::GetInstance()->LoadLocalData(&body, slot) != 1) return -1;
        const int generation = int(body.GetWord(CSsLocalDataBody::kWordSaveTime));
        CSsLocalDataBody info;  // the descriptive part agrees with the whole
        if (CSsConfigManager::GetInstance()->LoadLocalDataInfo(slot, &info) != 1 ||
            int(info.GetWord(CSsLocalDataBody::kWordSaveTime)) != generation)
            return -1;
        return generation;
    }
};

void SaveKill::KillWhileSaving(bool inFlight) {
    StartStory();
    ASSERT_EQ(CSsConfigManager::GetInstance()->SavesInFlight(), 0u);
    // The game's own body (blocks and thumbnail), made once, so that most of
    // the copy's time goes to writing the files.
    CSsLocalDataBody body;
    ASSERT_EQ(host->SaveSlot(kBodySlot, 0), 1);
    ASSERT_EQ(CSsConfigManager::GetInstance()->LoadLocalData(&body, kBodySlot), 1);
    // Every other kill is aimed at the file work: it follows the n-th change
    // the save folder reports (a temp file made, written, closed, renamed).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, SaveFolder().c_str(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM),
              0);
    auto drain = [watch] {
        alignas(inotify_event) char buffer[4096];
        int events = 0;
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++events;
        return events;
    };

    std::mt19937 random(std::random_device{}());
    std::map<int, int> expected;  // slot -> the generation its file holds (0: none)
    for (int s = 0; s < kSlots; ++s) expected[s] = 0;
    int next = 1;
    int finishedSaves = 0, killsInAWrite = 0;
    double saveMicros = 0;  // one save's duration, as seen so far
    const double started = NowMicros();
    int rounds = 0;
    // Bounded: 60 kills, or fewer when the machine is slow.
    while (rounds < 60 && (rounds < 10 || NowMicros() - started < 12e6)) {
        ++rounds;
        SCOPED_TRACE("round " + std::to_string(rounds));
        drain();
        int pipeFds[2];
        ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            if (inFlight) SaveInFlightForever(&body, next, pipeFds[1]);
            SaveForever(&body, next, pipeFds[1]);
        }
        close(pipeFds[1]);

        std::vector<int> done;
        int g = 0;
        if (rounds % 2 == 0) {
            // At once after the n-th change of the folder (1 to 10: the
            // first save and a half).
            const int after = 1 + int(random() % 10);
            for (int seen = 0; seen < after;) {
                pollfd p{watch, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) break;
                seen += drain();
            }
        } else {
            // After 0 or 1 finished saves, at a random moment of the next one.
            const int waitFor = int(random() % 2);
            double last = NowMicros();
            while (int(done.size()) < waitFor && read(pipeFds[0], &g, sizeof g) == sizeof g) {
                const double now = NowMicros();
                saveMicros = saveMicros == 0 ? now - last : 0.8 * saveMicros + 0.2 * (now - last);
                last = now;
                done.push_back(g);
            }
            const double span = saveMicros == 0 ? 20000.0 : saveMicros * 1.2;
            usleep(useconds_t(std::uniform_real_distribution<double>(0, span)(random)));
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving copy ended by itself, status " << status;
        while (read(pipeFds[0], &g, sizeof g) == sizeof g) done.push_back(g);
        close(pipeFds[0]);

        for (size_t i = 0; i < done.size(); ++i) {
            ASSERT_EQ(done[i], next + int(i));
            expected[done[i] % kSlots] = done[i];
        }
        finishedSaves += int(done.size());
        // The saves the kill cut: the one being written, and in flight the
        // one queued after it (each in a slot of its own).
        const int writing = next + int(done.size());
        const int cut = inFlight ? int(kInFlight) : 1;
        for (int s = 0; s < kSlots; ++s) {
            const int found = GenerationOf(s);
            SCOPED_TRACE("slot " + std::to_string(s));
            ASSERT_NE(found, -1) << "the slot file does not read whole";
            int cutHere = 0;
            for (int k = 0; k < cut; ++k)
                if ((writing + k) % kSlots == s) cutHere = writing + k;
            if (cutHere)
                ASSERT_TRUE(found == expected[s] || found == cutHere)
                    << "holds " << found << ", not " << expected[s] << " or " << cutHere;
            else
                ASSERT_EQ(found, expected[s]);
            expected[s] = found;
        }
        // The system flags, written after each slot, read whole too.
        if (fs::exists(SaveFolder() / "SysFlag.dat")) {
            std::vector<uint8_t> flags, raw;
            ASSERT_TRUE(CSsConfigManager::ReadWholeFile(CSsConfigManager::GetInstance()->GetSysFlagPath(), &flags));
            SsFileHeader header;
            EXPECT_EQ(CSsConfigManager::ParseSysFlag(flags.data(), flags.size(), &header, &raw), 1);
        }

        // The game starts again: the killed save's temp file goes.
        if (!TempFiles().empty()) ++killsInAWrite;
        CSsConfigManager::GetInstance()->Init();  // 0 here: the test has no SysEnv.dat
        for (const std::string& name : TempFiles()) ADD_FAILURE() << "a temp file stayed: " << name;
        next = writing + cut;
    }
    close(watch);
    EXPECT_GT(finishedSaves, 0);
    std::printf("%d kills, %d of them between a temp file and its rename, %d saves finished\n", rounds, killsInAWrite,
                finishedSaves);
}

TEST_F(SaveKill, EverySlotIsTheOldSaveOrTheNewOneAfterAKillAndNoTempFileStays) { KillWhileSaving(false); }

TEST_F(SaveKill, AKillWhileWritesAreInFlightLeavesEachSlotOldOrNewAndWhole) { KillWhileSaving(true); }

}  // namespace
