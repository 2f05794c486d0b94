// The text conversions are the assembler's own.
#include "../ziza-asm/text_codec.cpp"
