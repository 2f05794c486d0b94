// The seam between SysFlag.dat and the script engine's variable store: the
// store implements this interface, and the configuration manager takes the
// raw bytes of the system banks from it when it writes SysFlag.dat and hands
// them over when it has read the file. Nothing here depends on the store.
//
// Layouts (as in the file, after unpacking):
//   system integers: 10,000 signed 32-bit little-endian words (40,000 bytes)
//   system strings:  500 fields of 512 bytes, NUL-padded (256,000 bytes)
// SysFlag.dat's raw data is the integers followed by the strings (296,000).
#pragma once

#include <cstddef>
#include <cstdint>

class IGsSysFlagBanks {
public:
    enum : int {
        kSystemIntegerCount = 10000,
        kSystemStringCount = 500,
        kSystemStringSize = 512,
        kSystemIntegerBytes = kSystemIntegerCount * 4,                // 40,000
        kSystemStringBytes = kSystemStringCount * kSystemStringSize,  // 256,000
        kSysFlagRawSize = kSystemIntegerBytes + kSystemStringBytes,   // 296,000
    };

    // Copies the system integer bank into integers (kSystemIntegerBytes) and
    // the system string bank into strings (kSystemStringBytes).
    virtual void GetSystemBanks(uint8_t* integers, uint8_t* strings) const = 0;

    // Replaces both banks with these bytes (same layouts). Called only after
    // SysFlag.dat was read and checked whole; every string field arrives with
    // a NUL at its last byte. On a failed read the banks are left alone.
    virtual void SetSystemBanks(const uint8_t* integers, const uint8_t* strings) = 0;

protected:
    ~IGsSysFlagBanks() = default;
};
