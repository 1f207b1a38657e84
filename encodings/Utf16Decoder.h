#pragma once

#include <cstddef>

namespace zelbo {

// The program's own decoder of UTF-16 text in either byte order (code pages
// 1200 and 1201). Every two bytes give one unit, surrogates included, so the
// text is the same UTF-16 the rest of the program works in; an odd last byte
// is half a unit and gives nothing. Counting and converting agree on every
// input.

// The UTF-16 units the bytes give.
std::size_t countUtf16Units(const unsigned char* bytes, std::size_t n);
// Units written to `out`, at most `capacity`.
std::size_t convertUtf16(const unsigned char* bytes, std::size_t n, bool bigEndian, char16_t* out, std::size_t capacity);

// Bytes at the end of `bytes` that start a character they do not complete:
// an odd last byte, and a leading surrogate whose partner is missing.
std::size_t incompleteUtf16Tail(const unsigned char* bytes, std::size_t n, bool bigEndian);

}
