#pragma once

#include <cstddef>

namespace zelbo {

// The program's own UTF-8 decoder, used where the platform has no UTF-8
// converter. It never fails: a stray byte is dropped, a code point above the
// BMP keeps only its low 16 bits, and a sequence cut off at the end of the
// input ends the conversion with nothing for it. Counting and converting walk
// the bytes identically, so a buffer sized by the count is always filled.

// The UTF-16 units the bytes give.
std::size_t countUtf8Units(const unsigned char* bytes, std::size_t n);
// Units written to `out`, at most `capacity`.
std::size_t convertUtf8(const unsigned char* bytes, std::size_t n, char16_t* out, std::size_t capacity);

}
