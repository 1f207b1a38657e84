#pragma once

#include <cstddef>
#include <cstdint>

namespace zelbo {

class CodePageTable;

// Guesses the code page of a text from its first bytes (at most 1024 are
// looked at): 65001 for a UTF-8 byte order mark or for well-formed UTF-8 with
// at least one multi-byte sequence, else the Cyrillic code page whose Russian
// letter pairs score best, else 1252. Fewer than 3 bytes give 1252.
std::uint32_t detectCodePage(const unsigned char* bytes, std::size_t n);

// The row of detectCodePage's answer in `table`, or the row of 1252 when the
// table lacks it.
int32_t detectEncoding(const CodePageTable& table, const unsigned char* bytes, std::size_t n);
int32_t detectEncoding(const unsigned char* bytes, std::size_t n);

}
