/*
 * Wraps one registry key handle, m_key, in open, read, write and delete calls that report 1 or 0.
 * Open or Create must succeed before the values can be used; until then m_key is null and the
 * value calls do not touch the registry. The string and number reads check the stored type and use
 * the caller's default when the value is absent or of another type, while the binary read has no
 * default.
 */
#include "base/registry.h"

#include <cstring>

int CGsRegistry::AddRef() { return 0; }

int CGsRegistry::Release() {
    delete this;
    return 0;
}

CGsRegistry::~CGsRegistry() { Close(); }

int CGsRegistry::Open(HKEY root, const char* subKey) {
    // Releases the previous handle first, so a failed open leaves the object with no key rather
    // than the old one.
    Close();
    HKEY key = nullptr;
    // Asks for full access, so a key the user may only read does not open.
    if (RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    m_key = key;
    return 1;
}

int CGsRegistry::Create(HKEY root, const char* subKey) {
    Close();
    HKEY key = nullptr;
    DWORD disposition = 0;
    // A writable array, because the class parameter of RegCreateKeyExA is not const.
    char emptyClass[] = "";
    if (RegCreateKeyExA(root, subKey, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    m_key = key;
    return 1;
}

int CGsRegistry::OpenOrCreate(HKEY root, const char* subKey) {
    Open(root, subKey);
    Close();
    // RegCreateKeyExA opens a key that already exists, so the result and the held handle come from
    // this call alone.
    return Create(root, subKey);
}

int CGsRegistry::Close() {
    if (m_key == nullptr) return 0;
    RegCloseKey(m_key);
    m_key = nullptr;
    return 1;
}

int CGsRegistry::DeleteValue(const char* name) {
    if (m_key == nullptr) return 0;
    return RegDeleteValueA(m_key, name) == ERROR_SUCCESS ? 1 : 0;
}

int CGsRegistry::DeleteKey(const char* subKey) {
    if (m_key == nullptr) return 0;
    // RegDeleteKeyA refuses a key that still has sub-keys, which gives 0 here.
    return RegDeleteKeyA(m_key, subKey) == ERROR_SUCCESS ? 1 : 0;
}

int CGsRegistry::Flush(HKEY key) {
    HKEY target = key != nullptr ? key : m_key;
    if (target == nullptr) return 0;
    return RegFlushKey(target) == ERROR_SUCCESS ? 1 : 0;
}

namespace {

// Copies the default text, cut to the buffer; false without one.
bool CopyDefault(char* buffer, DWORD capacity, DWORD* size, const char* defaultText) {
    if (defaultText == nullptr || buffer == nullptr || capacity == 0) return false;
    size_t n = std::strlen(defaultText);
    // Leaves room for the NUL: "hello" into a buffer of 4 becomes "hel", and the size reported is
    // 4.
    if (n >= capacity) n = capacity - 1;
    std::memcpy(buffer, defaultText, n);
    buffer[n] = '\0';
    *size = static_cast<DWORD>(n + 1);
    return true;
}

}  // namespace

int CGsRegistry::GetString(const char* name, char* buffer, DWORD* size, const char* defaultText) {
    if (size == nullptr) return 0;
    DWORD capacity = *size;
    if (m_key == nullptr) {
        // No key: the default still reaches the caller, the result says 0.
        CopyDefault(buffer, capacity, size, defaultText);
        return 0;
    }
    DWORD type = 0;
    // The query overwrites this count, so it works on a copy: the full capacity is still needed
    // for the default, and the caller's size changes only when text is delivered.
    DWORD got = capacity;
    bool read = buffer != nullptr && capacity > 0 &&
                RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got) == ERROR_SUCCESS &&
                type == REG_SZ;
    // A stored text without its NUL must still end inside the buffer.
    if (read && (got == 0 || buffer[got - 1] != '\0')) {
        // Registry strings may be stored without a terminator. One is added when a byte is free; a
        // text that fills the buffer exactly is treated as unread and the default takes its place.
        if (got < capacity)
            buffer[got++] = '\0';
        else
            read = false;
    }
    if (read) {
        *size = got;
        return 1;
    }
    // Also reached when the value is too long for the buffer; the default then overwrites whatever
    // the query left there.
    return CopyDefault(buffer, capacity, size, defaultText) ? 1 : 0;
}

int CGsRegistry::SetString(const char* name, const char* text) {
    if (m_key == nullptr || text == nullptr) return 0;
    // The NUL is stored with the text, as REG_SZ data expects, so an empty text is written as one
    // byte.
    DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) == ERROR_SUCCESS ? 1 : 0;
}

DWORD CGsRegistry::GetDword(const char* name, DWORD defaultValue) {
    // With no key open the result is 0 and not the default; GetDwordTo tests for this itself so
    // that it can hand out the default.
    if (m_key == nullptr) return 0;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        return value;
    return defaultValue;
}

int CGsRegistry::GetDwordTo(const char* name, DWORD* out, DWORD defaultValue) {
    if (out == nullptr) return 0;
    if (m_key == nullptr) {
        *out = defaultValue;  // the result still says 0
        return 0;
    }
    *out = GetDword(name, defaultValue);
    return 1;
}

int CGsRegistry::SetDword(const char* name, DWORD value) {
    if (m_key == nullptr) return 0;
    return RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int CGsRegistry::GetBinary(const char* name, void* buffer, DWORD* size) {
    if (m_key == nullptr || size == nullptr) return 0;
    DWORD type = 0;
    DWORD got = *size;
    // With a null buffer the query succeeds and returns just the length, so a caller can ask for
    // the size first. On failure the caller's size is left alone.
    if (RegQueryValueExA(m_key, name, nullptr, &type, static_cast<BYTE*>(buffer), &got) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return 0;
    *size = got;
    return 1;
}

int CGsRegistry::SetBinary(const char* name, const void* bytes, DWORD size) {
    if (m_key == nullptr) return 0;
    return RegSetValueExA(m_key, name, 0, REG_BINARY, static_cast<const BYTE*>(bytes), size) == ERROR_SUCCESS ? 1 : 0;
}
