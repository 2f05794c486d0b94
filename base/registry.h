// One open registry key with typed reads that fall back to a default.
// Users make a local CGsRegistry, open or create the key, read or write, and
// let the destructor close it.
#pragma once

#include "base/interface.h"
#include "win32/registry.h"

// The game's key below HKEY_CURRENT_USER.
#define GS_REGISTRY_GAME_KEY "Software\\MURO\\ZIZA"

class CGsRegistry : public IGsInterface {
public:
    CGsRegistry() = default;

    int AddRef() override;   // 0
    int Release() override;  // deletes the object (made with new), 0

    virtual int Open(HKEY root, const char* subKey);    // 1 opened; closes first
    virtual int Create(HKEY root, const char* subKey);  // 1 opened or created; closes first
    virtual int Close();                                // 1 closed, 0 when nothing was open
    virtual int DeleteValue(const char* name);
    virtual int DeleteKey(const char* subKey);
    virtual int Flush(HKEY key = nullptr);  // the given key, else the held one
    // 1 when a REG_SZ value was read into buffer (*size in: capacity, out:
    // bytes with the NUL); else the default is copied (cut to the buffer) and
    // 1 returned; 0 without a default.
    virtual int GetString(const char* name, char* buffer, DWORD* size, const char* defaultText);
    virtual int SetString(const char* name, const char* text);
    virtual DWORD GetDword(const char* name, DWORD defaultValue);  // 0 with no key open
    virtual int GetDwordTo(const char* name, DWORD* out, DWORD defaultValue);
    virtual int SetDword(const char* name, DWORD value);
    virtual int GetBinary(const char* name, void* buffer, DWORD* size);
    virtual int SetBinary(const char* name, const void* bytes, DWORD size);
    virtual ~CGsRegistry();

    // Open, then Create on failure: the key exists afterwards when it can.
    int OpenOrCreate(HKEY root, const char* subKey);
    bool IsOpen() const { return m_key != nullptr; }

    CGsRegistry(const CGsRegistry&) = delete;
    CGsRegistry& operator=(const CGsRegistry&) = delete;

private:
    HKEY m_key = nullptr;
};
