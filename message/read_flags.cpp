// Read-message marks and their file "SysMsgFlag.dat": registering the script
// files, the bits, and the checked reader and the atomic writer of the file.
#include "message/read_flags.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "data/config_manager.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

constexpr char kTag[16] = "MsgReadFlag";

using ssbytes::Append32;
using ssbytes::Get32;

// The name cut to 63 bytes and NUL-padded to 64.
void CopyName(char (&to)[SsReadFlagEntry::kNameBytes], const char* from) {
    // Copying at most 63 bytes into the zeroed array leaves the last byte NUL even for a longer
    // name; a null name gives an empty one.
    std::memset(to, 0, sizeof to);
    if (from) std::strncpy(to, from, sizeof to - 1);
}

}  // namespace

// Save does not look at m_changed, so the file is written here even when no mark is new. The
// config manager must still be usable at this point.
CSsMessageFlag::~CSsMessageFlag() { Save(); }

std::string CSsMessageFlag::Path() const {
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    const std::string& folder = config->GetSaveFolder();
    if (folder.empty()) return {};
    return folder + "\\" + kFileName;
}

// Works on a local list that replaces the caller's only after the last check. Bytes left over
// after the last entry's flags are accepted.
int CSsMessageFlag::Parse(const uint8_t* data, size_t size, Entries* entries) {
    if (!data || size < static_cast<size_t>(kHeaderBytes)) return 0;
    const int64_t count = static_cast<int32_t>(Get32(data + 16));
    // Dividing the bytes after the header, rather than multiplying the count, bounds it before
    // anything is allocated: 160 bytes hold at most (160 - 24) / 68 = 2 records.
    if (count < 0 || count > static_cast<int64_t>((size - kHeaderBytes) / kDirectoryBytes)) return 0;
    const uint64_t directoryEnd = kHeaderBytes + static_cast<uint64_t>(count) * kDirectoryBytes;
    Entries read;
    uint64_t flagBytes = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* record = data + kHeaderBytes + i * kDirectoryBytes;
        auto entry = std::make_unique<SsReadFlagEntry>();
        std::memcpy(entry->name, record, SsReadFlagEntry::kNameBytes);
        entry->name[SsReadFlagEntry::kNameBytes - 1] = 0;
        // A negative byte count is read as 0, so the entry stays but has no flags.
        entry->count = std::max<int32_t>(0, static_cast<int32_t>(Get32(record + SsReadFlagEntry::kNameBytes)));
        flagBytes += static_cast<uint64_t>(entry->count);
        // The count check above keeps directoryEnd within size, so the subtraction cannot wrap.
        // With size 170 and two records, 10 bytes remain, and counts of 6 and 5 are refused at the
        // second record.
        if (flagBytes > size - directoryEnd) return 0;
        read.push_back(std::move(entry));
    }
    const uint8_t* at = data + directoryEnd;
    for (auto& entry : read) {
        entry->flags.assign(at, at + entry->count);
        at += entry->count;
    }
    entries->swap(read);
    return 1;
}

std::vector<uint8_t> CSsMessageFlag::Build(const Entries& entries) {
    std::vector<uint8_t> out(kTag, kTag + sizeof kTag);
    Append32(out, static_cast<int32_t>(entries.size()));
    Append32(out, 0);
    for (const auto& entry : entries) {
        out.insert(out.end(), entry->name, entry->name + SsReadFlagEntry::kNameBytes);
        Append32(out, entry->count);
    }
    // A second pass, because Parse finds the flags only after the whole directory. It steps by
    // each count, so count must equal flags.size().
    for (const auto& entry : entries) out.insert(out.end(), entry->flags.begin(), entry->flags.end());
    return out;
}

// Without a path nothing changes, not even m_state. A failed read keeps the entries already in
// memory.
int CSsMessageFlag::Load() {
    const std::string path = Path();
    if (path.empty()) return 0;
    if (_access(path.c_str(), 0) != 0) {
        m_state = FileState::Missing;
        return 0;
    }
    std::vector<uint8_t> bytes;
    Entries read;
    if (!CSsConfigManager::ReadWholeFile(path, &bytes) || !Parse(bytes.data(), bytes.size(), &read)) {
        m_state = FileState::Unreadable;
        return 0;
    }
    m_entries.swap(read);
    // The old index belonged to the replaced list; no file is current until RegisterFile is called
    // again.
    m_current = -1;
    m_state = FileState::Loaded;
    m_changed = false;
    return 1;
}

int CSsMessageFlag::PutAsideDamaged(const std::string& path) {
    // Only a file that Load found but could not read needs moving. If moving it fails, the state
    // stays Unreadable and the next save tries again.
    if (m_state != FileState::Unreadable) return 1;
    if (!CSsConfigManager::PutAsideUnreadable(path, "既読データ(SysMsgFlag.dat)が読めませんでした。")) {
        CSsConfigManager* config = CSsConfigManager::GetInstance();
        config->ReportWriteFailure(path);
        config->TellFileFailure(path, "既読データ(SysMsgFlag.dat)", ERROR_ACCESS_DENIED);
        return 0;
    }
    m_state = FileState::Missing;
    return 1;
}

int CSsMessageFlag::Save() {
    if (m_entries.empty()) return 0;
    const std::string path = Path();
    if (path.empty()) return 0;
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    // A write begun by StartSave may still be under way on the same file, so it is waited for
    // before this one.
    config->WaitForWrites(CSsConfigManager::kFileReadMarks);
    if (!PutAsideDamaged(path)) return 0;
    const std::vector<uint8_t> bytes = Build(m_entries);
    if (!GsWriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) {
        // Taken before the reporting calls, which could overwrite the thread's last error.
        const uint32_t error = GetLastError();
        config->ReportWriteFailure(path);
        config->TellFileFailure(path, "既読データ(SysMsgFlag.dat)", error);
        return 0;
    }
    m_state = FileState::Loaded;
    m_changed = false;
    return 1;
}

int CSsMessageFlag::StartSave() {
    if (m_entries.empty() || !m_changed) return 0;
    const std::string path = Path();
    if (path.empty() || !PutAsideDamaged(path)) return 0;
    // Build copies the marks into the bytes handed over, so later SetRead calls do not alter this
    // write.
    const int ticket = CSsConfigManager::GetInstance()->StartWriteFile(
        Build(m_entries), CSsConfigManager::kFileReadMarks, path, "既読データ(SysMsgFlag.dat)");
    // The flag is cleared once the write is accepted, not when it ends; a mark set afterwards
    // raises it again. Without a ticket it stays set, so the next call retries.
    if (ticket > 0) {
        m_state = FileState::Loaded;
        m_changed = false;
    }
    return ticket;
}

int CSsMessageFlag::RegisterFile(const char* name, int count) {
    count = std::clamp(count, 0, kMaxCount);
    char key[SsReadFlagEntry::kNameBytes];
    // The search uses the cut name, so names that agree in their first 63 bytes share one entry.
    CopyName(key, name);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        SsReadFlagEntry& entry = *m_entries[i];
        if (_strnicmp(entry.name, key, SsReadFlagEntry::kNameBytes) != 0) continue;
        m_current = static_cast<int>(i);
        // With an equal count the marks are kept and nothing counts as changed.
        if (entry.count != count) {
            entry.count = count;
            entry.flags.assign(static_cast<size_t>(count), 0);
            m_changed = true;
        }
        return 1;
    }
    auto entry = std::make_unique<SsReadFlagEntry>();
    std::memcpy(entry->name, key, sizeof key);
    entry->count = count;
    entry->flags.assign(static_cast<size_t>(count), 0);
    m_entries.push_back(std::move(entry));
    m_current = static_cast<int>(m_entries.size()) - 1;
    m_changed = true;
    return 1;
}

SsReadFlagEntry* CSsMessageFlag::Current() const {
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size())) return nullptr;
    // The entries are held by pointer, so this address stays valid when RegisterFile adds another
    // and the vector grows.
    return m_entries[static_cast<size_t>(m_current)].get();
}

const SsReadFlagEntry* CSsMessageFlag::GetEntry(int index) const {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

int CSsMessageFlag::IsRead(int m) const {
    const SsReadFlagEntry* entry = Current();
    if (!entry || m < 0 || m >= entry->count) return 0;
    // Message 10 is bit 2 of byte 1. The check above keeps m below count, so m / 8 is always
    // inside flags.
    return (entry->flags[static_cast<size_t>(m / 8)] >> (m % 8)) & 1;
}

int CSsMessageFlag::SetRead(int m) {
    SsReadFlagEntry* entry = Current();
    if (!entry || m < 0 || m >= entry->count) return 0;
    uint8_t& byte = entry->flags[static_cast<size_t>(m / 8)];
    const uint8_t bit = static_cast<uint8_t>(1u << (m % 8));
    // Only a bit that was clear counts as a change, so passing a read message again gives
    // StartSave nothing to write; the result is 1 either way.
    if (!(byte & bit)) m_changed = true;
    byte |= bit;
    return 1;
}
