// ziza-pack sysenv dump / sysflag dump: the decoded records of SysEnv.dat
// and SysFlag.dat as "name = value" lines, for inspection by hand.
#include "sys_dump.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/config_manager.h"
#include "tool_common.h"

namespace {

// Text of a fixed-width field: it ends at the first zero byte or at the field's size, so a full
// field needs no terminator.
std::string Field(const char* bytes, size_t size) { return tool::ShowCp932(std::string(bytes, strnlen(bytes, size))); }

// Shared by both dumps, which call it only after their parse has succeeded.
void DumpHeader(const SsFileHeader& h) {
    std::printf("signature = %s\n", Field(h.signature, sizeof h.signature).c_str());
    std::printf("count = %d\nblock_size = %d\nscramble = %d\nraw_size = %d\npacked_size = %d\ndata_offset = %d\n",
                h.count, h.blockSize, h.scramble, h.rawSize, h.packedSize, h.dataOffset);
}

}  // namespace

// Prints the header, then the settings by name, the font face and the user names; a file that does
// not parse prints nothing on stdout.
int DumpSysEnv(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!tool::ReadFile(path, &bytes)) return 1;
    SsFileHeader header;
    SsSettings settings;
    SsNameBlock names;
    if (!CSsConfigManager::ParseSysEnv(bytes.data(), bytes.size(), &header, &settings, &names)) {
        // The parser gives only true or false, so the file's size picks the message: too short a
        // file is reported by its length, and a long enough one by its header's count.
        if (bytes.size() < static_cast<size_t>(CSsConfigManager::kSysEnvSize))
            return tool::Error(path + " is not a SysEnv.dat: " + std::to_string(bytes.size()) + " bytes, not " +
                               std::to_string(CSsConfigManager::kSysEnvSize));
        return tool::Error(path + " is not a SysEnv.dat: its header's count is not 56");
    }
    DumpHeader(header);
    // The name table and the setting words share one index, so their orders must agree or values
    // appear under wrong names.
    for (int i = 0; i < SsSettings::kCount; ++i) std::printf("%s = %d\n", kSsSettingInfo[i].name, settings.Word(i));
    std::printf("FontFace = %s\n", Field(names.fontFace, sizeof names.fontFace).c_str());
    // The output counts from 1: userName[0] is printed as UserName1.
    for (int i = 0; i < SsNameBlock::kUserNames; ++i)
        std::printf("UserName%d = %s\n", i + 1, Field(names.userName[i], sizeof names.userName[i]).c_str());
    return 0;
}

// The unpacked data are one buffer, the integer bank first and the string bank directly behind it.
// The loops below index it without further bounds checks and rely on the parse having accepted its
// size.
int DumpSysFlag(const std::string& path) {
    std::vector<uint8_t> bytes, raw;
    if (!tool::ReadFile(path, &bytes)) return 1;
    SsFileHeader header;
    if (!CSsConfigManager::ParseSysFlag(bytes.data(), bytes.size(), &header, &raw))
        return tool::Error(path +
                           " is not a readable SysFlag.dat (signature, raw size, data offset or packed size "
                           "wrong, or the data do not unpack to 296000 bytes)");
    DumpHeader(header);
    // Zero integers and empty strings are left out.
    for (int i = 0; i < IGsSysFlagBanks::kSystemIntegerCount; ++i) {
        // Copied rather than read through a cast pointer, which would break C++ aliasing rules on
        // a byte buffer.
        int32_t v;
        std::memcpy(&v, raw.data() + 4 * i, 4);
        if (v != 0) std::printf("int[%d] = %d\n", i, v);
    }
    const char* strings = reinterpret_cast<const char*>(raw.data()) + IGsSysFlagBanks::kSystemIntegerBytes;
    for (int i = 0; i < IGsSysFlagBanks::kSystemStringCount; ++i) {
        // Strings lie at fixed distances, so an empty one still takes its full field and later
        // indexes do not shift.
        const char* s = strings + i * IGsSysFlagBanks::kSystemStringSize;
        if (*s) std::printf("str[%d] = %s\n", i, Field(s, IGsSysFlagBanks::kSystemStringSize).c_str());
    }
    return 0;
}
