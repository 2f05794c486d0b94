/*
 * Turns the settings and the system banks into file images and back, and decides where those files
 * live. Init runs first: it finds the save folder, sets the two paths, fills in defaults and then
 * reads the settings file over them; LoadSysFlag calls it when nobody has. Reading goes through
 * ReadWholeFile and a static parser that checks before it hands anything out, while saving builds
 * an image and writes it either at once or through the slot writer's queue. Both ways of saving
 * share the state that says whether a file is unreadable, so that such a file is renamed before a
 * new one takes its place. Queued system-file writes stay listed until DeliverFileWrites collects
 * their outcome.
 */
#include "data/config_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/registry.h"
#include "base/byte_order.h"
#include "data/file_stream.h"
#include "base/lead_byte.h"
#include "data/local_data_body.h"
#include "data/lzss.h"
#include "data/slot_writer.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace {

// Maps a word number to its member. The position here is also the position in the file and in
// kSsSettingInfo, so the three orders must stay the same: entry 8 is WindowOpacity, whose default
// is entry 8 of that table. A missing entry would leave a null member pointer at the end.
int32_t SsSettings::*const kFields[SsSettings::kCount] = {
    &SsSettings::Reserved0,      &SsSettings::Reserved1,
    &SsSettings::Reserved2,      &SsSettings::Reserved3,
    &SsSettings::ScreenEffect,   &SsSettings::EffectSpeed,
    &SsSettings::TextSpeed,      &SsSettings::Reserved7,
    &SsSettings::WindowOpacity,  &SsSettings::Reserved9,
    &SsSettings::TextShadow,     &SsSettings::TextOutline,
    &SsSettings::Reserved12,     &SsSettings::AutoWaitPerChar,
    &SsSettings::ScriptOption35, &SsSettings::VoiceWaitAlways,
    &SsSettings::VoiceCut,       &SsSettings::SkipAfterChoice,
    &SsSettings::SkipUnread,     &SsSettings::Reserved19,
    &SsSettings::Reserved20,     &SsSettings::SaveLoadConfirm,
    &SsSettings::SmartMouse,     &SsSettings::BgmOn,
    &SsSettings::VoiceOn,        &SsSettings::SeOn,
    &SsSettings::Reserved26,     &SsSettings::ScriptOption17,
    &SsSettings::MasterVolume,   &SsSettings::BgmVolume,
    &SsSettings::VoiceVolume,    &SsSettings::SeVolume,
    &SsSettings::FullScreen,     &SsSettings::ScriptOption69,
    &SsSettings::ScriptOption67, &SsSettings::ScriptOptionBits,
    &SsSettings::NoVoiceWait,    &SsSettings::ClickStopsAuto,
    &SsSettings::CharVoiceMaskX, &SsSettings::CharVoiceMaskY,
    &SsSettings::AutoWaitBase,   &SsSettings::SoundKind5Volume,
    &SsSettings::SoundKind5On,   &SsSettings::MotionEffect,
    &SsSettings::Reserved44,     &SsSettings::SpaceCancels,
    &SsSettings::EscMinimizes,   &SsSettings::AutoSkipRead,
    &SsSettings::Reserved48,     &SsSettings::KeepDesktopMode,
    &SsSettings::ModeSameAspect, &SsSettings::IntegerScale,
    &SsSettings::StretchFill,    &SsSettings::QuickConfirm,
    &SsSettings::Reserved54,     &SsSettings::Reserved55,
};

const char* const kDefaultUserNames[SsNameBlock::kUserNames] = {"デフォルト１", "デフォルト２", "デフォルト３",
                                                                "デフォルト４"};

// Set by GetInstance only; a manager constructed directly is not registered here. The destructor
// clears it when it points at the object being destroyed.
CSsConfigManager* g_instance = nullptr;

using ssbytes::Get32;
using ssbytes::Put32;

// The folder part of an engine path (everything before its last separator;
// 0x5C trail bytes of double-byte characters are not separators).
std::string FolderOf(const std::string& path) {
    // npos stands for "no separator seen" and gives an empty folder. "C:\Game\a.exe" gives
    // "C:\Game", without the separator itself.
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(path[i]);
        // Steps over both bytes of a double-byte character, so a trail byte is not compared with
        // the backslash. A lead byte that ends the string has no trail byte and is handled as a
        // single one.
        if (GsIsLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\') last = i;
    }
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string ProgramFolder() {
    char module[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A result of MAX_PATH means the name was cut to fit, and a cut path could name the wrong
    // folder, so it counts as a failure just as 0 does.
    if (n == 0 || n >= MAX_PATH) return std::string();
    return FolderOf(std::string(module, n));
}

}  // namespace

// The setting words with their defaults.
const SsSettingInfo kSsSettingInfo[SsSettings::kCount] = {
    {"Reserved0", 1},       {"Reserved1", 1},
    {"Reserved2", 1},       {"Reserved3", 0},
    {"ScreenEffect", 1},    {"EffectSpeed", 2},
    {"TextSpeed", 2},       {"Reserved7", 18},
    {"WindowOpacity", 8},   {"Reserved9", 1},
    {"TextShadow", 0},      {"TextOutline", 1},
    {"Reserved12", 0},      {"AutoWaitPerChar", 2},
    {"ScriptOption35", 0},  {"VoiceWaitAlways", 0},
    {"VoiceCut", 1},        {"SkipAfterChoice", 1},
    {"SkipUnread", 0},      {"Reserved19", 0},
    {"Reserved20", 0},      {"SaveLoadConfirm", 1},
    {"SmartMouse", 1},      {"BgmOn", 1},
    {"VoiceOn", 1},         {"SeOn", 1},
    {"Reserved26", 0},      {"ScriptOption17", 0},
    {"MasterVolume", 10},   {"BgmVolume", 4},
    {"VoiceVolume", 10},    {"SeVolume", 10},
    {"FullScreen", 0},      {"ScriptOption69", 1},
    {"ScriptOption67", 1},  {"ScriptOptionBits", -1},
    {"NoVoiceWait", 0},     {"ClickStopsAuto", 1},
    {"CharVoiceMaskX", -1}, {"CharVoiceMaskY", -1},
    {"AutoWaitBase", 1},    {"SoundKind5Volume", 10},
    {"SoundKind5On", 1},    {"MotionEffect", 1},
    {"Reserved44", 0},      {"SpaceCancels", 0},
    {"EscMinimizes", 0},    {"AutoSkipRead", 0},
    {"Reserved48", 2},      {"KeepDesktopMode", 1},
    {"ModeSameAspect", 0},  {"IntegerScale", 1},
    {"StretchFill", 0},     {"QuickConfirm", 0},
    {"Reserved54", 0},      {"Reserved55", 0},
};

namespace {

// The words with a stated range; read from SysEnv.dat outside it, a word
// takes its default. The others (switches, the reserved words, the scripts'
// options and masks) stay as stored.
struct SsSettingRange {
    // The member to check and its limits, both of them allowed values.
    int32_t SsSettings::*field;
    int32_t low, high;
};
const SsSettingRange kSettingRanges[] = {
    {&SsSettings::EffectSpeed, 0, 4},   {&SsSettings::TextSpeed, 0, 4},         {&SsSettings::WindowOpacity, 0, 10},
    {&SsSettings::MasterVolume, 0, 10}, {&SsSettings::BgmVolume, 0, 10},        {&SsSettings::VoiceVolume, 0, 10},
    {&SsSettings::SeVolume, 0, 10},     {&SsSettings::SoundKind5Volume, 0, 10},
};

// An outlying word goes back to its default rather than to the nearest limit: a stored
// WindowOpacity of 11 becomes 8, not 10, while 10 itself stays.
void TakeDefaultsOutsideRanges(SsSettings* settings) {
    SsSettings defaults;
    CSsConfigManager::ApplyDefaults(&defaults, nullptr);
    for (const SsSettingRange& r : kSettingRanges) {
        int32_t& word = settings->*r.field;
        if (word < r.low || word > r.high) word = defaults.*r.field;
    }
}

}  // namespace

// The index is not checked; it must be 0 to 55.
int32_t& SsSettings::Word(int index) { return this->*kFields[index]; }
int32_t SsSettings::Word(int index) const { return this->*kFields[index]; }

// ---- SsFileHeader ---------------------------------------------------------

void SsFileHeader::Clear() { std::memset(this, 0, sizeof *this); }

// Copies at most 31 characters into the cleared field, so a NUL always ends it and the unused
// bytes are written to the file as zeros.
void SsFileHeader::SetSignature(const char* text) {
    std::memset(signature, 0, sizeof signature);
    std::strncpy(signature, text, sizeof signature - 1);
}

bool SsFileHeader::HasSignature(const char* text) const {
    // One byte longer than the field: a signature read from a file may fill all 32 bytes without a
    // NUL, and strcmp needs an end. Bytes after the first NUL play no part in the comparison.
    char held[sizeof signature + 1] = {};
    std::memcpy(held, signature, sizeof signature);
    return std::strcmp(held, text) == 0;
}

// The fixed layout is 32 signature bytes, six 4-byte words at offsets 32 to 52, then 8 zero bytes.
// Load reads the same offsets, so the two must change together. What Load kept in `zero` is not
// written back.
void SsFileHeader::Store(uint8_t* out) const {
    std::memcpy(out, signature, sizeof signature);
    Put32(out + 32, static_cast<uint32_t>(count));
    Put32(out + 36, static_cast<uint32_t>(blockSize));
    Put32(out + 40, static_cast<uint32_t>(scramble));
    Put32(out + 44, static_cast<uint32_t>(rawSize));
    Put32(out + 48, static_cast<uint32_t>(packedSize));
    Put32(out + 52, static_cast<uint32_t>(dataOffset));
    std::memset(out + 56, 0, 8);
}

void SsFileHeader::Load(const uint8_t* in) {
    std::memcpy(signature, in, sizeof signature);
    count = static_cast<int32_t>(Get32(in + 32));
    blockSize = static_cast<int32_t>(Get32(in + 36));
    scramble = static_cast<int32_t>(Get32(in + 40));
    rawSize = static_cast<int32_t>(Get32(in + 44));
    packedSize = static_cast<int32_t>(Get32(in + 48));
    dataOffset = static_cast<int32_t>(Get32(in + 52));
    std::memcpy(zero, in + 56, 8);
}

// ---- CSsConfigManager -------------------------------------------------------

CSsConfigManager* CSsConfigManager::GetInstance() {
    if (!g_instance) g_instance = new CSsConfigManager();
    return g_instance;
}

void CSsConfigManager::DeleteInstance() {
    delete g_instance;
    g_instance = nullptr;
}

// Reads no file: the paths stay empty and m_names stays null until Init. The settings are zeroed
// here in spite of their member initialisers, so a manager without Init does not hold the
// defaults. The count and block size of the SysFlag.dat header stay 0 unless a loaded file brings
// others.
CSsConfigManager::CSsConfigManager() {
    m_sysFlagHeader.Clear();
    m_sysEnvHeader.Clear();
    m_sysFlagHeader.SetSignature(SS_SYSDATA_SIGNATURE);
    m_sysEnvHeader.SetSignature(SS_SYSDATA_SIGNATURE);
    m_sysEnvHeader.count = SsSettings::kCount;
    m_sysEnvHeader.blockSize = SsNameBlock::kBytes;
    for (int i = 0; i < SsSettings::kCount; ++i) m_settings.Word(i) = 0;  // Init sets the defaults
}

CSsConfigManager::~CSsConfigManager() {
    m_writer.reset();  // every write in flight ends first
    delete m_names;
    if (g_instance == this) g_instance = nullptr;
}

// Either pointer may be null, and that part is then skipped; SetDefaults relies on this before
// Init has made the name block. Of the names only the font face and the four user names are reset,
// and `rest` keeps its bytes.
void CSsConfigManager::ApplyDefaults(SsSettings* settings, SsNameBlock* names) {
    if (settings)
        for (int i = 0; i < SsSettings::kCount; ++i) settings->Word(i) = kSsSettingInfo[i].defaultValue;
    if (names) {
        std::memset(names->fontFace, 0, sizeof names->fontFace);
        for (int i = 0; i < SsNameBlock::kUserNames; ++i) {
            std::memset(names->userName[i], 0, sizeof names->userName[i]);
            std::strncpy(names->userName[i], kDefaultUserNames[i], SsNameBlock::kFieldSize - 1);
        }
    }
}

void CSsConfigManager::SetDefaults() { ApplyDefaults(&m_settings, m_names); }

int CSsConfigManager::UseProgramFolder() { return UseProgramFolder(&m_saveRoot, &m_saveFolder); }

// Returns what CreateDirectoryA gives, which by its contract is 0 also for a folder that already
// exists, so 0 does not mean the folder is unusable. Both outputs must be non-null. FindSaveFolder
// ignores the result.
int CSsConfigManager::UseProgramFolder(std::string* root, std::string* folder) {
    const std::string program = ProgramFolder();
    // Mode 2 asks for write permission. The user's data folder is taken only when the program
    // folder is known and refuses writing; if that data folder cannot be had, control falls
    // through to the program folder after all.
    if (!program.empty() && _access(program.c_str(), 2) != 0) {
        // A read-only installation: the saves go below the user's data folder.
        char local[MAX_PATH + 1] = {};
        if (SHGetSpecialFolderPathA(nullptr, local, CSIDL_LOCAL_APPDATA, TRUE)) {
            *root = std::string(local) + "\\MURO\\ZIZA";
            *folder = *root + "\\SAVE";
            return CreateDirectoryA(folder->c_str(), nullptr);
        }
    }
    *root = program;
    *folder = *root + "\\SAVE";
    return CreateDirectoryA(folder->c_str(), nullptr);
}

int CSsConfigManager::ReadSavePath() {
    FindSaveFolder(&m_saveRoot, &m_saveFolder);
    return 1;
}

std::string CSsConfigManager::FindSaveFolder(std::string* root, std::string* folder) {
    std::string rootKept, folderKept;
    // A caller that wants only the returned folder passes nulls; the locals stand in, so the code
    // below can write through both pointers.
    if (!root) root = &rootKept;
    if (!folder) folder = &folderKept;
    CGsRegistry key;
    key.Create(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY);
    char buffer[MAX_PATH] = {};
    DWORD size = sizeof buffer;
    if (key.IsOpen()) key.GetString("SavePath", buffer, &size, "");
    // Ends the text whatever GetString left in the buffer, so that building the root from it
    // cannot run past the array.
    buffer[sizeof buffer - 1] = '\0';
    *root = buffer;
    *folder = *root + "\\SAVE";
    // No path came from the registry, so the root and folder just built are both replaced.
    if (root->empty()) UseProgramFolder(root, folder);
    // The closing backslash matters: MakeSureDirectoryPathExists takes what follows the last one
    // for a file name and would not make SAVE itself. It also makes missing parents, which the
    // CreateDirectoryA call in UseProgramFolder does not.
    MakeSureDirectoryPathExists((*folder + "\\").c_str());
    key.Close();
    return *folder;
}

bool CSsConfigManager::ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    CGsFileStream file;
    if (!file.Open(path.c_str(), GS_OPEN_READ_BINARY)) return false;
    const int64_t size = file.GetSize64();
    // The limit is 67,108,864 bytes, and a file of exactly that size is still read. It keeps a
    // wrong file from causing a huge allocation.
    if (size < 0 || size > (1 << 26)) return false;  // far above either file's size
    bytes->assign(static_cast<size_t>(size), 0);
    int got = 0;
    if (size > 0) file.Read(bytes->data(), static_cast<int>(size), &got);
    // A read that ends early leaves a shorter vector and still returns true, so the callers'
    // parsers must check the length. An empty file gives an empty vector.
    bytes->resize(static_cast<size_t>(got));
    return true;
}

int CSsConfigManager::ParseSysEnv(const uint8_t* data, size_t size, SsFileHeader* header, SsSettings* settings,
                                  SsNameBlock* names) {
    // A longer file passes, and only its first 16,672 bytes are used. The null test also covers an
    // empty vector, whose data() may be null.
    if (!data || size < static_cast<size_t>(kSysEnvSize)) return 0;
    SsFileHeader h;
    h.Load(data);
    if (h.count != SsSettings::kCount) return 0;
    // Parsed into a local first and copied out only after the checks. Word i lies at 64 + 4 * i,
    // so word 8 is at offset 96, and the names begin at 64 + 224 = 288.
    SsSettings s;
    for (int i = 0; i < SsSettings::kCount; ++i)
        s.Word(i) = static_cast<int32_t>(Get32(data + SsFileHeader::kBytes + 4 * i));
    if (header) *header = h;
    if (settings) *settings = s;
    if (names) {
        std::memcpy(names, data + SsFileHeader::kBytes + SsSettings::kBytes, sizeof *names);
        names->fontFace[SsNameBlock::kFieldSize - 1] = '\0';
        for (auto& n : names->userName) n[SsNameBlock::kFieldSize - 1] = '\0';
    }
    return 1;
}

int CSsConfigManager::Init() {
    // Set before anything can fail, so LoadSysFlag does not run Init again after one that returned
    // 0.
    m_initialised = 1;
    // Must come before the two file paths are built from m_saveFolder.
    ReadSavePath();
    if (!m_names) {
        m_names = new SsNameBlock;
        std::memset(m_names, 0, sizeof *m_names);
    }
    // Comes after the name block is made, so the names get their defaults too, and before the file
    // is read, so the early return below leaves usable settings.
    SetDefaults();
    m_sysFlagPath = m_saveFolder + "\\SysFlag.dat";
    m_sysEnvPath = m_saveFolder + "\\SysEnv.dat";
    // A run killed while it saved may have left the temp file of a save.
    if (!m_saveFolder.empty()) GsRemoveStaleTempFiles(m_saveFolder.c_str());

    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(m_sysEnvPath, &bytes)) return 0;
    // The header is kept as read; its stored signature is not compared and
    // is written back as the system-data signature.
    if (bytes.size() >= static_cast<size_t>(SsFileHeader::kBytes)) m_sysEnvHeader.Load(bytes.data());
    m_sysEnvHeader.SetSignature(SS_SYSDATA_SIGNATURE);
    if (!ParseSysEnv(bytes.data(), bytes.size(), nullptr, &m_settings, m_names)) {
        // Another count, or a short file: the defaults stay and the file is
        // rewritten at shutdown with these header words reset (the packed
        // size stays as read), once the damaged one is put aside.
        m_sysEnvUnreadable = true;
        m_sysEnvHeader.count = SsSettings::kCount;
        m_sysEnvHeader.blockSize = SsNameBlock::kBytes;
        m_sysEnvHeader.scramble = 0;
        m_sysEnvHeader.rawSize = 0;
        m_sysEnvHeader.dataOffset = 0;
    }
    // Needed for words taken from the file; after a refused file they are the defaults, which lie
    // inside their ranges and do not change.
    TakeDefaultsOutsideRanges(&m_settings);
    return 1;
}

void CSsConfigManager::ReportWriteFailure(const std::string& enginePath) {
    if (!m_reportedWriteFailures.insert(enginePath).second) return;
    std::string shown;
    // Falls back step by step: the Linux path, then the engine path as UTF-8, then its bytes as
    // they are.
    if (!GsEnginePathToLinux(enginePath.c_str(), &shown) && !GsCp932ToUtf8(enginePath, &shown)) shown = enginePath;
    std::fprintf(stderr, "ziza: cannot save %s; the previous file is kept\n", shown.c_str());
}

// The counterpart of ParseSysEnv, with the same offsets. Without a name block that part of the
// image stays zero.
std::vector<uint8_t> CSsConfigManager::SysEnvImage() const {
    std::vector<uint8_t> file(static_cast<size_t>(kSysEnvSize), 0);
    m_sysEnvHeader.Store(file.data());
    for (int i = 0; i < SsSettings::kCount; ++i)
        Put32(file.data() + SsFileHeader::kBytes + 4 * i, static_cast<uint32_t>(m_settings.Word(i)));
    if (m_names) std::memcpy(file.data() + SsFileHeader::kBytes + SsSettings::kBytes, m_names, sizeof *m_names);
    return file;
}

int CSsConfigManager::PrepareSysEnv() {
    // The flag is cleared only after the rename worked, so a failed attempt is repeated by the
    // next save. PutAsideUnreadable gives no error code, which is why a fixed one is reported.
    if (m_sysEnvUnreadable && !PutAsideUnreadable(m_sysEnvPath, "環境設定(SysEnv.dat)が読めませんでした。")) {
        ReportWriteFailure(m_sysEnvPath);
        TellFileFailure(m_sysEnvPath, "環境設定(SysEnv.dat)", ERROR_ACCESS_DENIED);
        return 0;
    }
    m_sysEnvUnreadable = false;
    return 1;
}

int CSsConfigManager::SaveSysEnv() {
    // The path is empty until Init has run.
    if (m_sysEnvPath.empty()) return 0;
    // An older image still queued for this file could otherwise be written after this one and
    // bring old settings back.
    WaitForSlot(kFileSysEnv);
    const std::vector<uint8_t> file = SysEnvImage();
    if (!PrepareSysEnv()) return 0;
    if (!GsWriteFileAtomic(m_sysEnvPath.c_str(), file.data(), file.size())) {
        // Fetched before the reporting calls, which may change the last error.
        const uint32_t error = GetLastError();
        ReportWriteFailure(m_sysEnvPath);
        TellFileFailure(m_sysEnvPath, "環境設定(SysEnv.dat)", error);
        return 0;
    }
    return 1;
}

int CSsConfigManager::StartSaveSysEnv() {
    if (m_sysEnvPath.empty() || !PrepareSysEnv()) return 0;
    // The image is made now, so settings changed after this call are not in this write.
    return StartWriteFile(SysEnvImage(), kFileSysEnv, m_sysEnvPath, "環境設定(SysEnv.dat)");
}

int CSsConfigManager::StartWriteFile(std::vector<uint8_t> bytes, int key, const std::string& enginePath,
                                     const char* what) {
    if (enginePath.empty() || bytes.empty()) return 0;
    if (!m_writer) m_writer = std::make_unique<CSsSlotWriter>();
    // Held by a shared pointer, so copies of the lambda share one buffer. Its call moves the bytes
    // out, which means the image can be produced only once.
    auto image = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    const int ticket = m_writer->QueueFile([image] { return std::move(*image); }, key, enginePath);
    // DeliverFileWrites finds the write by this entry; without it a failure would not be reported.
    m_fileWrites.push_back({ticket, enginePath, what ? what : ""});
    return ticket;
}

void CSsConfigManager::DeliverFileWrites(bool wait) {
    if (!m_writer) return;
    for (size_t i = 0; i < m_fileWrites.size();) {
        CSsSlotWriter::Outcome outcome;
        // Without `wait`, a write still in flight is passed over and stays listed. The index
        // advances only here, because erasing an entry brings the next one to the same position.
        if (!m_writer->Take(m_fileWrites[i].ticket, wait, &outcome)) {
            ++i;
            continue;
        }
        // Taken off first: what follows may show a message box.
        const FileWrite write = m_fileWrites[i];
        m_fileWrites.erase(m_fileWrites.begin() + static_cast<long>(i));
        if (outcome.ok) continue;
        // StartSaveSysFlag had noted these bytes as stored when it queued them. An empty vector
        // cannot equal 296,000 bytes, so the next save writes even if the banks have not changed.
        if (write.path == m_sysFlagPath) m_sysFlagHeld.clear();  // written again by the next save
        ReportWriteFailure(write.path);
        TellFileFailure(write.path, write.what.c_str(), outcome.error);
    }
}

uint8_t CSsConfigManager::DrawScramble() {
    // The unsigned arithmetic wraps at 32 bits by design. From the starting state 1 it gives
    // 2,745,024, whose bits 16 to 23 make the first byte 41; the next byte is 35. Each run
    // therefore draws the same sequence.
    m_scrambleState = m_scrambleState * 214013u + 2531011u;
    return static_cast<uint8_t>(m_scrambleState >> 16);
}

void CSsConfigManager::ScramblePacked(uint8_t* data, size_t size, uint8_t scramble) {
    // With scramble 5 the first eight keys are 0, 1, 0, 1, 4, 5, 4, 5. Byte 0 never changes, and
    // the keys repeat at least every 256 bytes because the scramble has only 8 bits.
    for (size_t i = 0; i < size; ++i) data[i] ^= static_cast<uint8_t>(scramble & i);
}

int CSsConfigManager::ParseSysFlag(const uint8_t* data, size_t size, SsFileHeader* header, std::vector<uint8_t>* raw) {
    if (!data || size < static_cast<size_t>(SsFileHeader::kBytes)) return 0;
    SsFileHeader h;
    h.Load(data);
    if (h.rawSize != kSysFlagRawSize) return 0;
    if (!h.HasSignature(SS_SYSDATA_SIGNATURE)) return 0;
    // Negative values must be refused before the casts below, where they would turn into huge
    // unsigned numbers.
    if (h.dataOffset < SsFileHeader::kBytes || h.packedSize < 0) return 0;
    // Added in 64 bits, since two large 32-bit values from the header could wrap and seem to fit.
    if (static_cast<uint64_t>(h.dataOffset) + static_cast<uint64_t>(h.packedSize) > size) return 0;
    std::vector<uint8_t> packed(data + h.dataOffset, data + h.dataOffset + h.packedSize);
    // Works on a copy, as `data` is const. The scramble is undone before unpacking because
    // BuildSysFlag applies it after packing; only the low byte of the stored word counts.
    ScramblePacked(packed.data(), packed.size(), static_cast<uint8_t>(h.scramble));
    std::vector<uint8_t> out(static_cast<size_t>(kSysFlagRawSize));
    if (!CGsLZSS::DecodeExact(packed.data(), packed.size(), out.data(), out.size())) return 0;
    uint8_t* strings = out.data() + IGsSysFlagBanks::kSystemIntegerBytes;
    // Puts a NUL in the last byte of each string field, so that a reader of a full field stops
    // inside it.
    for (int i = 0; i < IGsSysFlagBanks::kSystemStringCount; ++i)
        strings[(i + 1) * IGsSysFlagBanks::kSystemStringSize - 1] = 0;
    if (header) *header = h;
    if (raw) raw->swap(out);
    return 1;
}

// Touches no member, which lets StartSaveSysFlag run it on the worker. An empty result means the
// packing failed.
std::vector<uint8_t> CSsConfigManager::BuildSysFlag(const void* raw, uint8_t scramble, int32_t count, int32_t blockSize,
                                                    SsFileHeader* header) {
    // Room for the header and the largest packed size; the unused tail is cut off once the real
    // size n is known.
    std::vector<uint8_t> file(SsFileHeader::kBytes + CGsLZSS::MaxPackedSize(kSysFlagRawSize), 0);
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    uint8_t* packed = file.data() + SsFileHeader::kBytes;
    const int n = codec->Encode(raw, packed, kSysFlagRawSize, static_cast<int>(file.size()) - SsFileHeader::kBytes);
    if (n < 0) return {};
    ScramblePacked(packed, static_cast<size_t>(n), scramble);
    SsFileHeader h;
    h.Clear();
    h.SetSignature(SS_SYSDATA_SIGNATURE);
    h.count = count;
    h.blockSize = blockSize;
    h.scramble = scramble;
    h.rawSize = kSysFlagRawSize;
    h.packedSize = n;
    h.dataOffset = SsFileHeader::kBytes;
    h.Store(file.data());
    file.resize(static_cast<size_t>(SsFileHeader::kBytes + n));
    if (header) *header = h;
    return file;
}

// `destination` must have room for 296,000 bytes and is left alone on failure. The state set here
// decides what the next save does: Missing lets it write straight away, Unreadable makes it rename
// the old file first.
int CSsConfigManager::LoadSysFlag(void* destination) {
    if (!m_initialised) Init();
    if (!destination) return 0;
    WaitForSlot(kFileSysFlag);
    if (_access(m_sysFlagPath.c_str(), 0) != 0) {
        m_sysFlagState = SysFlagState::Missing;
        return 0;
    }
    std::vector<uint8_t> bytes, raw;
    SsFileHeader header;
    if (!ReadWholeFile(m_sysFlagPath, &bytes) || !ParseSysFlag(bytes.data(), bytes.size(), &header, &raw)) {
        // The file exists but does not read: keep it from being replaced
        // blindly (the next save puts it aside first).
        m_sysFlagState = SysFlagState::Unreadable;
        return 0;
    }
    std::memcpy(destination, raw.data(), raw.size());
    m_sysFlagHeader = header;
    m_sysFlagState = SysFlagState::Loaded;
    m_sysFlagHeld = std::move(raw);
    return 1;
}

int CSsConfigManager::PutAsideUnreadable(const std::string& enginePath, const char* what) {
    std::string from;
    // Without a Linux path nothing can be renamed, so the caller must not write over the file.
    if (!GsEnginePathToLinux(enginePath.c_str(), &from)) return 0;
    // The first free name of ".bak", ".bak.1" ... ".bak.9". All taken, the
    // oldest goes: each copy moves one name down (".bak.1" becomes ".bak")
    // and the new one is ".bak.9", so the names stay in order of age.
    auto name = [&](int n) {
        std::string copy = from + ".bak";
        if (n > 0) {
            copy += '.';
            copy += std::to_string(n);
        }
        return copy;
    };
    auto taken = [&](int n) {
        // The names are Linux paths but _access takes an engine path, so each is converted back. A
        // name that does not convert counts as free.
        std::string engine;
        return GsLinuxPathToEngine(name(n).c_str(), &engine) && _access(engine.c_str(), 0) == 0;
    };
    constexpr int kCopies = 10;
    int free = 0;
    while (free < kCopies && taken(free)) ++free;
    if (free == kCopies) {
        // Goes upward so that each copy moves onto a name already dealt with: the first step
        // replaces ".bak", the last empties ".bak.9". Going downward would overwrite copies that
        // have not moved yet.
        for (int n = 1; n < kCopies; ++n) std::rename(name(n).c_str(), name(n - 1).c_str());
        free = kCopies - 1;
    }
    const std::string to = name(free);
    // A failed rename still counts as success when the file is no longer there, since its name is
    // free then.
    if (std::rename(from.c_str(), to.c_str()) != 0) return _access(enginePath.c_str(), 0) != 0;
    std::fprintf(stderr, "ziza: %s could not be read; it is kept as %s and a new one is written\n", from.c_str(),
                 to.c_str());
    // The file's own name (an ASCII name of the save folder) and the copy's.
    const std::string copy = to.substr(from.rfind('/') + 1);
    const std::string notice =
        std::string(what) + "\n元のファイルは " + copy + " として残し、新しいファイルを作成します。";
    MessageBoxA(nullptr, notice.c_str(), "ZIZA", MB_OK | MB_ICONWARNING);
    return 1;
}

int CSsConfigManager::SaveSysFlag(const void* source) {
    if (!source || m_sysFlagPath.empty()) return 0;
    WaitForSlot(kFileSysFlag);
    const uint8_t scramble = DrawScramble();
    SsFileHeader header;
    std::vector<uint8_t> file =
        BuildSysFlag(source, scramble, m_sysFlagHeader.count, m_sysFlagHeader.blockSize, &header);
    // The image is built before PrepareSysFlag, so a failed packing leaves a damaged file under
    // its own name.
    if (file.empty()) return 0;
    if (!PrepareSysFlag()) return 0;
    if (!GsWriteFileAtomic(m_sysFlagPath.c_str(), file.data(), file.size())) {
        const uint32_t error = GetLastError();
        ReportWriteFailure(m_sysFlagPath);
        TellFileFailure(m_sysFlagPath, "システムデータ(SysFlag.dat)", error);
        return 0;
    }
    // Header, state and held bytes change only after the write succeeded; until then they describe
    // the earlier file. The held bytes let StartSaveSysFlag skip a save that would change nothing.
    m_sysFlagHeader = header;
    m_sysFlagState = SysFlagState::Loaded;
    const uint8_t* raw = static_cast<const uint8_t*>(source);
    m_sysFlagHeld.assign(raw, raw + kSysFlagRawSize);
    return 1;
}

int CSsConfigManager::PrepareSysFlag() {
    if (m_sysFlagState == SysFlagState::Unreadable &&
        !PutAsideUnreadable(m_sysFlagPath, "システムデータ(SysFlag.dat)が読めませんでした。")) {
        ReportWriteFailure(m_sysFlagPath);
        TellFileFailure(m_sysFlagPath, "システムデータ(SysFlag.dat)", ERROR_ACCESS_DENIED);
        return 0;
    }
    // The old file is out of the way, so a retry after a failed write does not try to rename it
    // again.
    if (m_sysFlagState == SysFlagState::Unreadable) m_sysFlagState = SysFlagState::Missing;
    return 1;
}

int CSsConfigManager::StartSaveSysFlag(const IGsSysFlagBanks* banks) {
    if (!banks || m_sysFlagPath.empty()) return 0;
    auto raw = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(kSysFlagRawSize), 0);
    banks->GetSystemBanks(raw->data(), raw->data() + IGsSysFlagBanks::kSystemIntegerBytes);
    // Both tests are needed: after a failed load, m_sysFlagHeld may still have bytes from earlier
    // that the file does not hold.
    if (m_sysFlagState == SysFlagState::Loaded && *raw == m_sysFlagHeld) return 0;
    if (!PrepareSysFlag()) return 0;
    const uint8_t scramble = DrawScramble();
    // Copied here, with the scramble byte drawn above, so the worker reads no member of the
    // manager while the game goes on using it.
    const int32_t count = m_sysFlagHeader.count, blockSize = m_sysFlagHeader.blockSize;
    if (!m_writer) m_writer = std::make_unique<CSsSlotWriter>();
    const int ticket = m_writer->QueueFile(
        [raw, scramble, count, blockSize] { return BuildSysFlag(raw->data(), scramble, count, blockSize, nullptr); },
        kFileSysFlag, m_sysFlagPath);
    m_fileWrites.push_back({ticket, m_sysFlagPath, "システムデータ(SysFlag.dat)"});
    // Noted as stored before the write has ended, so an equal save soon after is not queued twice;
    // DeliverFileWrites takes this back on failure. m_sysFlagHeader is not updated on this path.
    m_sysFlagState = SysFlagState::Loaded;
    // Copied rather than moved, because the worker may be reading the same buffer.
    m_sysFlagHeld = *raw;
    return ticket;
}

int CSsConfigManager::LoadSysFlag(IGsSysFlagBanks* banks) {
    if (!banks) return 0;
    std::vector<uint8_t> raw(static_cast<size_t>(kSysFlagRawSize));
    // Loaded into a buffer first, so the banks keep their contents when the file is missing or
    // refused.
    if (!LoadSysFlag(raw.data())) return 0;
    banks->SetSystemBanks(raw.data(), raw.data() + IGsSysFlagBanks::kSystemIntegerBytes);
    return 1;
}

int CSsConfigManager::SaveSysFlag(const IGsSysFlagBanks* banks) {
    if (!banks) return 0;
    std::vector<uint8_t> raw(static_cast<size_t>(kSysFlagRawSize), 0);
    // The integers fill the front of the buffer and the strings follow directly, the same split
    // LoadSysFlag uses.
    banks->GetSystemBanks(raw.data(), raw.data() + IGsSysFlagBanks::kSystemIntegerBytes);
    return SaveSysFlag(raw.data());
}
