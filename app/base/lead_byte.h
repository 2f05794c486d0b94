// The engine's own test for the first byte of a double-byte Shift-JIS
// character (0x80-0x9F or 0xE0-0xFF), used wherever engine code walks cp932
// text by characters. Text the system services and string helpers walk goes
// through the platform's IsDBCSLeadByte instead.
#pragma once

inline bool GsIsLeadByte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }
