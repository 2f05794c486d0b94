// The engine's own test for the first byte of a double-byte Shift-JIS
// character (0x80-0x9F or 0xE0-0xFF), used wherever engine code walks cp932
// text by characters. Text the system services and string helpers walk goes
// through the platform's IsDBCSLeadByte instead.
#pragma once

inline bool GsIsLeadByte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// The length of the character at `text` (1 or 2); 0 at the end of the text,
// also for a lead byte whose second byte is the terminator.
inline int GsCharLength(const char* text) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == 0) return 0;
    if (!GsIsLeadByte(c)) return 1;
    return text[1] ? 2 : 0;
}
