// Settings and system data: the save folder (from the registry's "SavePath"),
// SysEnv.dat (the 56 settings words and the name block, written plain) and
// SysFlag.dat (the script engine's system banks, LZSS-packed and scrambled).
// Every file here is replaced atomically: a failed write keeps the previous
// file whole and returns 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/sys_flag_banks.h"

// 56 signed 32-bit words, stored at offset 64 of SysEnv.dat in this order;
// a value-initialised SsSettings holds the defaults.
struct SsSettings {
    int32_t Reserved0 = 1;
    int32_t Reserved1 = 1;
    int32_t Reserved2 = 1;
    int32_t Reserved3 = 0;
    int32_t ScreenEffect = 1;  // effects shown; 0 completes them at once
    int32_t EffectSpeed = 2;   // 0..4, index of the effect-duration multiplier
    int32_t TextSpeed = 2;     // 0..4 (0 whole page at once)
    int32_t Reserved7 = 18;
    int32_t WindowOpacity = 8;  // 0..10
    int32_t Reserved9 = 1;
    int32_t TextShadow = 0;
    int32_t TextOutline = 1;
    int32_t Reserved12 = 0;
    int32_t AutoWaitPerChar = 2;  // auto mode: value x 200 / 10 ms per text unit
    int32_t ScriptOption35 = 0;
    int32_t VoiceWaitAlways = 0;
    int32_t VoiceCut = 1;
    int32_t SkipAfterChoice = 1;
    int32_t SkipUnread = 0;
    int32_t Reserved19 = 0;
    int32_t Reserved20 = 0;
    int32_t SaveLoadConfirm = 1;
    int32_t SmartMouse = 1;
    int32_t BgmOn = 1;
    int32_t VoiceOn = 1;
    int32_t SeOn = 1;
    int32_t Reserved26 = 0;
    int32_t ScriptOption17 = 0;
    int32_t MasterVolume = 10;  // 0..10
    int32_t BgmVolume = 4;      // 0..10
    int32_t VoiceVolume = 10;   // 0..10
    int32_t SeVolume = 10;      // 0..10
    int32_t FullScreen = 0;
    int32_t ScriptOption69 = 1;
    int32_t ScriptOption67 = 1;
    int32_t ScriptOptionBits = -1;  // five switches, bits 0..4
    int32_t NoVoiceWait = 0;
    int32_t ClickStopsAuto = 1;
    int32_t CharVoiceMaskX = -1;  // one bit per character
    int32_t CharVoiceMaskY = -1;
    int32_t AutoWaitBase = 1;       // auto mode: value x 4000 / 10 ms
    int32_t SoundKind5Volume = 10;  // 0..10
    int32_t SoundKind5On = 1;
    int32_t MotionEffect = 1;
    int32_t Reserved44 = 0;
    int32_t SpaceCancels = 0;
    int32_t EscMinimizes = 0;
    int32_t AutoSkipRead = 0;
    int32_t Reserved48 = 2;
    int32_t KeepDesktopMode = 1;
    int32_t ModeSameAspect = 0;
    int32_t IntegerScale = 1;
    int32_t StretchFill = 0;
    int32_t QuickConfirm = 0;
    int32_t Reserved54 = 0;
    int32_t Reserved55 = 0;

    enum : int { kCount = 56, kBytes = 224, kSpeedCount = 5 };
    int32_t& Word(int index);  // by word number 0..55
    int32_t Word(int index) const;

    // The words hold what a file or a script stored, in range or not. Code
    // that indexes a table with a speed takes it through these (0..4).
    int EffectSpeedIndex() const { return ClampSpeed(EffectSpeed); }
    int TextSpeedIndex() const { return ClampSpeed(TextSpeed); }
    static int ClampSpeed(int32_t speed) { return speed < 0 ? 0 : speed >= kSpeedCount ? kSpeedCount - 1 : speed; }
};
static_assert(sizeof(SsSettings) == 224, "SsSettings is 56 words");

// Name and default of one settings word.
struct SsSettingInfo {
    const char* name;
    int32_t defaultValue;
};
extern const SsSettingInfo kSsSettingInfo[SsSettings::kCount];

// 16,384 bytes: NUL-terminated texts in 128-byte fields, the rest zero.
struct SsNameBlock {
    enum : int { kFieldSize = 128, kUserNames = 4, kBytes = 16384 };
    char fontFace[kFieldSize];              // "" = the built-in glyph fonts
    char userName[kUserNames][kFieldSize];  // "#N1" .. "#N4"
    uint8_t rest[kBytes - (1 + kUserNames) * kFieldSize];
};
static_assert(sizeof(SsNameBlock) == 16384, "SsNameBlock is 16,384 bytes");

// The 64-byte header of SysEnv.dat, SysFlag.dat and the save slots.
struct SsFileHeader {
    enum : int { kBytes = 64 };
    char signature[32];  // "ZIZA SysData" or "ZIZA LocalData", NUL-padded
    int32_t count;       // 56 (SysEnv.dat), blocks (save slots), 0 (SysFlag.dat)
    int32_t blockSize;   // 16,384 (SysEnv.dat), else 0
    int32_t scramble;    // 0..255
    int32_t rawSize;
    int32_t packedSize;
    int32_t dataOffset;
    uint8_t zero[8];

    void Clear();
    void SetSignature(const char* text);
    bool HasSignature(const char* text) const;
    void Store(uint8_t* out) const;  // 64 bytes, the last 8 zero
    void Load(const uint8_t* in);    // 64 bytes
};
static_assert(sizeof(SsFileHeader) == 64, "SsFileHeader is 64 bytes");

#define SS_SYSDATA_SIGNATURE "ZIZA SysData"

class CSsLocalDataBody;
class CSsSlotWriter;

class CSsConfigManager {
public:
    static constexpr int kSysEnvSize = static_cast<int>(SsFileHeader::kBytes) + static_cast<int>(SsSettings::kBytes) +
                                       static_cast<int>(SsNameBlock::kBytes);  // 16,672
    static constexpr int kSysFlagRawSize = IGsSysFlagBanks::kSysFlagRawSize;   // 296,000

    static CSsConfigManager* GetInstance();
    static void DeleteInstance();

    CSsConfigManager();
    virtual ~CSsConfigManager();
    CSsConfigManager(const CSsConfigManager&) = delete;
    CSsConfigManager& operator=(const CSsConfigManager&) = delete;

    // Save folder, defaults, then SysEnv.dat: 1 when the file was opened
    // (its contents used or not), 0 when it could not be; defaults either way.
    int Init();
    int ReadSavePath();
    int UseProgramFolder();
    // The save folder of this start (the registry's "SavePath", else the
    // program folder's, else the user's data folder's), made when missing:
    // what ReadSavePath keeps; its root and the folder itself.
    static std::string FindSaveFolder(std::string* root = nullptr, std::string* folder = nullptr);
    static int UseProgramFolder(std::string* root, std::string* folder);
    void SetDefaults();
    int SaveSysEnv();
    // 296,000 bytes: the system integers, then the system strings.
    int LoadSysFlag(void* destination);
    int SaveSysFlag(const void* source);
    // The same through the variable store's system banks.
    int LoadSysFlag(IGsSysFlagBanks* banks);
    int SaveSysFlag(const IGsSysFlagBanks* banks);

    // Save slots SAVE\dataNNN.sav (data/local_data_body.cpp). The writer
    // gives 1 once the whole file replaced the slot, 0 with the old file
    // kept. The info reader needs the signature and fills the four areas and
    // the thumbnail; the full reader appends the blocks too. Both give 0 and
    // leave the body untouched for a missing or damaged file.
    int SaveLocalData(const CSsLocalDataBody* body, int slot);
    int LoadLocalDataInfo(int slot, CSsLocalDataBody* body);
    int LoadLocalData(CSsLocalDataBody* body, int slot);
    // The same write in flight: the body is taken, its scramble byte drawn
    // now, and the file written by the slot writer's worker; a ticket (> 0),
    // or 0 when nothing could be queued. Every slot operation here (and the
    // writer above) first waits for the writes of its slot in flight.
    int StartSaveLocalData(std::unique_ptr<CSsLocalDataBody> body, int slot);
    // A ticket's outcome: 1 written, 0 failed (reported on stderr as the
    // writer above does; TellSaveFailure then tells it), -1 while it is in
    // flight (`wait`: blocks until it has ended). A ticket is answered once.
    int SaveResult(int ticket, bool wait);
    // Blocks until every write in flight has ended; the saves of slots in
    // flight (the system files' writes left out).
    void WaitForSaves();
    size_t SavesInFlight();

    // The system files written in flight, by the same worker after the saves
    // queued before them, so that what a save confirmed survives a crash:
    // the settings' and the read marks' images are made now, SysFlag.dat is
    // packed on the worker (its scramble byte drawn now). A damaged file in
    // the place is put aside first, as the writers above do. Each gives a
    // ticket, or 0 when nothing was queued (StartSaveSysFlag: also when the
    // banks hold what was last read or written). The writers above and the
    // readers first wait for their file's writes in flight.
    enum : int { kFileSysFlag = -1, kFileSysEnv = -2, kFileReadMarks = -3 };
    int StartSaveSysEnv();
    int StartSaveSysFlag(const IGsSysFlagBanks* banks);
    // `bytes` into the file at `enginePath` (key: one of the kFile values;
    // `what` names the file to the player: "既読データ(SysMsgFlag.dat)" ...).
    int StartWriteFile(std::vector<uint8_t> bytes, int key, const std::string& enginePath, const char* what);
    // The outcome of the system files' writes that have ended (`wait`: of
    // all of them): a failure is reported on stderr and told as
    // TellFileFailure tells it.
    void DeliverFileWrites(bool wait);
    // Blocks until no write of the slot or system file `key` is in flight.
    void WaitForWrites(int key) { WaitForSlot(key); }

    bool IsInitialised() const { return m_initialised != 0; }
    const std::string& GetSaveRoot() const { return m_saveRoot; }
    const std::string& GetSaveFolder() const { return m_saveFolder; }
    const std::string& GetSysFlagPath() const { return m_sysFlagPath; }
    const SsFileHeader& GetSysFlagHeader() const { return m_sysFlagHeader; }
    const SsFileHeader& GetSysEnvHeader() const { return m_sysEnvHeader; }
    SsSettings& GetSettings() { return m_settings; }
    SsNameBlock* GetNameBlock() { return m_names; }

    // Reports a failed write on stderr with its Linux path, once per run and
    // file; later failures of the same file are quiet.
    void ReportWriteFailure(const std::string& enginePath);
    // Tells the player in a message box that the save of `slot` failed: the
    // reason, the Linux path and, when the slot had a file, that it is kept.
    // Every save the player asked for is told; the exit save (102) once a run.
    void TellSaveFailure(int slot);
    // Tells the player in a message box, once per run and file, that a file
    // the game writes on its own (`what`: "システムデータ(SysFlag.dat)" ...)
    // could not be written: the reason (`error`, a GetLastError code), the
    // Linux path and, when there was one, that the earlier file is kept.
    void TellFileFailure(const std::string& enginePath, const char* what, uint32_t error);
    // Whether a file (not a folder) is at the engine path.
    static bool FileThere(const std::string& enginePath);
    // Whether a file is in the place of `slot` that the info reader refuses
    // (cut, damaged, another signature): the save screens show it damaged.
    bool SlotDamaged(int slot);
    // An existing file of the save folder that could not be read is renamed
    // to the first free name of "<name>.bak", "<name>.bak.1" ... ".bak.9"
    // (all taken: the oldest of them is replaced) before a new one takes its
    // place; the player is told by `what` (the first line of the notice) and
    // the name it is kept as (1 when the name is free now).
    static int PutAsideUnreadable(const std::string& enginePath, const char* what);
    // The bytes of a file (at most 64 MiB); false when it cannot be read.
    static bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

    // Readers of the two files' bytes, shared with the tools and fuzzing.
    // SysEnv.dat: 1 when the header's count is 56 and settings and names are
    // whole (texts NUL-terminated, words as stored); else 0, outputs untouched.
    static int ParseSysEnv(const uint8_t* data, size_t size, SsFileHeader* header, SsSettings* settings,
                           SsNameBlock* names);
    // SysFlag.dat: 1 when signature, raw size, data offset and packed size
    // hold and the data unpack to exactly 296,000 bytes (string fields then
    // NUL-terminated); else 0, outputs untouched.
    static int ParseSysFlag(const uint8_t* data, size_t size, SsFileHeader* header, std::vector<uint8_t>* raw);
    // Packs and scrambles 296,000 raw bytes into a whole SysFlag.dat image.
    static std::vector<uint8_t> BuildSysFlag(const void* raw, uint8_t scramble, int32_t count, int32_t blockSize,
                                             SsFileHeader* header);
    // XORs byte i with (scramble AND i) & 0xFF; its own inverse.
    static void ScramblePacked(uint8_t* data, size_t size, uint8_t scramble);
    static void ApplyDefaults(SsSettings* settings, SsNameBlock* names);

    // The fields, as the rest of the engine reads them.
    SsSettings m_settings;

private:
    // State of SysFlag.dat as this run found it.
    enum class SysFlagState { Unknown, Loaded, Missing, Unreadable };

    SsFileHeader m_sysFlagHeader;
    SsFileHeader m_sysEnvHeader;
    int m_initialised = 0;
    std::string m_saveRoot;
    std::string m_saveFolder;
    std::string m_sysFlagPath;
    std::string m_sysEnvPath;
    SsNameBlock* m_names = nullptr;
    SysFlagState m_sysFlagState = SysFlagState::Unknown;
    bool m_sysEnvUnreadable = false;                // SysEnv.dat was there but did not read
    std::set<std::string> m_reportedWriteFailures;  // engine paths
    std::set<std::string> m_toldWriteFailures;      // engine paths told in a message box
    uint32_t m_lastSaveError = 0;                   // GetLastError of the last failed slot write
    std::unique_ptr<CSsSlotWriter> m_writer;        // made with the first write in flight
    uint32_t m_scrambleState = 1;                   // the scramble bytes' own generator
    // The system files' writes in flight: their tickets, paths and names.
    struct FileWrite {
        int ticket = 0;
        std::string path;
        std::string what;
    };
    std::vector<FileWrite> m_fileWrites;
    std::vector<uint8_t> m_sysFlagHeld;  // the raw bytes SysFlag.dat holds (as read or written), or none
    std::vector<uint8_t> SysEnvImage() const;
    int PrepareSysEnv();   // 1 unless a damaged SysEnv.dat could not be put aside
    int PrepareSysFlag();  // the same for SysFlag.dat
    // The next file's scramble byte, from a generator of the files' own: a
    // save leaves the game's random numbers (GsRand) as they were, so that
    // the game goes on after a save as it would have without it.
    uint8_t DrawScramble();
    void WaitForSlot(int slot);
    // 1 unless a damaged file in the slot's place could not be put aside.
    int PutAsideDamagedSlot(int slot);
};
