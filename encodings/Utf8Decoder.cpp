#include "encodings/Utf8Decoder.h"

#include "encodings/Utf.h"

#include <limits>

namespace zelbo {

namespace {

// The one walk behind both counting and converting: `emit` receives each unit
// in order; the walk ends at the end of the input, at a cut-off sequence, or
// once `limit` units have come out.
template<typename Emit>
std::size_t walk(const unsigned char* bytes, std::size_t n, std::size_t limit, Emit emit)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < n && units < limit) {
        const unsigned lead = bytes[i];
        const std::size_t following = n - i - 1;
        if (lead < 0x80) {
            emit(units++, static_cast<char16_t>(lead));
            ++i;
        } else if (lead <= 0xDF) {
            // Lenient on purpose: any byte with its top bit set completes the
            // pair, continuation byte or not.
            if (following < 1)
                break;
            const unsigned second = bytes[i + 1];
            if (!(second & 0x80)) {
                ++i; // the lead is dropped; the next byte starts afresh
                continue;
            }
            emit(units++, static_cast<char16_t>(((lead & 0x1F) << 6) | (second & 0x3F)));
            i += 2;
        } else if (lead <= 0xEF) {
            if (following < 2)
                break;
            if (isUtf8Continuation(bytes[i + 1]) && isUtf8Continuation(bytes[i + 2])) {
                emit(units++,
                    static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
                i += 3;
            } else {
                ++i;
            }
        } else if (lead <= 0xF3 || (lead == 0xF4 && following >= 1 && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x8F)) {
            if (following < 3)
                break;
            if (isUtf8Continuation(bytes[i + 1]) && isUtf8Continuation(bytes[i + 2]) && isUtf8Continuation(bytes[i + 3])) {
                // One unit only: the low 16 bits of the code point, so that
                // every sequence yields at most one unit.
                emit(units++,
                    static_cast<char16_t>(
                        ((bytes[i + 1] & 0x0F) << 12) | ((bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F)));
                i += 4;
            } else {
                ++i;
            }
        } else {
            ++i; // beyond U+10FFFF or not a lead at all
        }
    }
    return units;
}

}

std::size_t countUtf8Units(const unsigned char* bytes, std::size_t n)
{
    return walk(bytes, n, std::numeric_limits<std::size_t>::max(), [](std::size_t, char16_t) {});
}

std::size_t convertUtf8(const unsigned char* bytes, std::size_t n, char16_t* out, std::size_t capacity)
{
    return walk(bytes, n, capacity, [out](std::size_t index, char16_t unit) { out[index] = unit; });
}

}
