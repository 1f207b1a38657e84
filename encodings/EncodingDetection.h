#pragma once

#include <cstddef>
#include <cstdint>

namespace zelbo {

class CodePageTable;

// How many first bytes of a text detection may look at: a window of 1024
// bytes from the first byte that is not ASCII, which may lie up to 64 KiB
// into the text.
inline constexpr std::size_t EncodingDetectionWindow = 1024;
inline constexpr std::size_t EncodingDetectionBytes = EncodingDetectionWindow + 64 * 1024;

// Guesses the code page of a text from its first bytes (pass up to
// EncodingDetectionBytes of them). Fewer than 3 bytes give 1252. A byte order
// mark decides at once: 65001 for UTF-8, 1200 for UTF-16LE, 1201 for
// UTF-16BE; UTF-16 without a mark shows by zero bytes in every other place of
// the first 1024 bytes. Otherwise the decision is taken on the 1024 bytes
// from the first byte that is not ASCII, since ASCII (a long English header
// before the text) tells nothing about the code page. A window of
// well-formed UTF-8 holding at least one complete multi-byte sequence gives
// 65001 (a sequence cut off by the window's end does not count against it),
// else the Cyrillic code page whose Russian letter pairs score best, else
// 1252.
std::uint32_t detectCodePage(const unsigned char* bytes, std::size_t n);

// The row of detectCodePage's answer in `table`, or the row of 1252 when the
// table lacks it.
int32_t detectEncoding(const CodePageTable& table, const unsigned char* bytes, std::size_t n);
int32_t detectEncoding(const unsigned char* bytes, std::size_t n);

}
