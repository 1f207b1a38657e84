/*
 * Turns UTF-16 bytes of either byte order into char16_t units, two bytes per unit with no
 * validation, and measures a cut-off tail.
 */
#include "encodings/Utf16Decoder.h"

#include <algorithm>

namespace zelbo {

namespace {

char16_t unitAt(const unsigned char* bytes, bool bigEndian)
{
    // Big-endian puts the first byte high: bytes 0x00 0x41 give 0x0041 there and 0x4100 in
    // little-endian.
    return bigEndian ? static_cast<char16_t>(bytes[0] << 8 | bytes[1]) : static_cast<char16_t>(bytes[1] << 8 | bytes[0]);
}

}

std::size_t countUtf16Units(const unsigned char*, std::size_t n)
{
    return n / 2;
}

std::size_t convertUtf16(const unsigned char* bytes, std::size_t n, bool bigEndian, char16_t* out, std::size_t capacity)
{
    const std::size_t count = std::min(n / 2, capacity);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = unitAt(bytes + 2 * i, bigEndian);
    return count;
}

std::size_t incompleteUtf16Tail(const unsigned char* bytes, std::size_t n, bool bigEndian)
{
    const std::size_t odd = n % 2;
    if (n - odd < 2)
        return odd;
    const char16_t last = unitAt(bytes + n - odd - 2, bigEndian);
    const bool leadingSurrogate = last >= 0xD800 && last <= 0xDBFF;
    // Five bytes whose second unit is 0xD83D give 1 + 2 = 3.
    return odd + (leadingSurrogate ? 2 : 0);
}

}
