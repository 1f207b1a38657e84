#include "encodings/EncodingDetection.h"

#include "encodings/CodePageTable.h"
#include "encodings/PairWeights.h"
#include "encodings/SingleByteTables.h"
#include "encodings/Utf.h"

#include <algorithm>
#include <cstring>

namespace zelbo {

namespace {

constexpr std::uint32_t WesternCodePage = 1252;
constexpr std::uint32_t Utf8CodePage = 65001;
constexpr std::uint32_t Utf16LeCodePage = 1200;
constexpr std::uint32_t Utf16BeCodePage = 1201;
// Below this a text shows too little Russian to trust any Cyrillic reading.
constexpr std::uint32_t MinimumScore = 5;

// Whether the bytes are well-formed UTF-8 holding at least one complete
// multi-byte sequence. A sequence cut off by the end of the bytes counts as
// well-formed, since the bytes may be the start of a longer text, but it is
// no evidence of UTF-8 by itself: ASCII followed by one high byte of another
// code page looks just the same.
bool isUtf8Text(const unsigned char* bytes, std::size_t n)
{
    bool multiByte = false;
    for (std::size_t i = 0; i < n;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = readUtf8Sequence(bytes + i, n - i);
        if (sequence.kind == Utf8Sequence::Kind::IllFormed)
            return false;
        multiByte = multiByte || sequence.kind == Utf8Sequence::Kind::WellFormed;
        i += sequence.length; // a truncated sequence reaches the end
    }
    return multiByte;
}

std::uint32_t score(const BuiltInCodePage& codePage, const unsigned char* bytes, std::size_t n)
{
    std::uint16_t counts[33][33];
    std::memset(counts, 0, sizeof counts);
    unsigned previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned current = codePage.letterClasses[bytes[i]];
        if (previous && current)
            ++counts[previous][current];
        previous = current;
    }
    std::uint32_t total = 0;
    for (int first = 0; first < 33; ++first) {
        for (int second = 0; second < 33; ++second)
            total += std::uint32_t(counts[first][second]) * PairWeights[first][second];
    }
    return total;
}

// UTF-16 without a byte order mark: text in the Latin or Cyrillic blocks has
// many units whose high byte is zero (spaces, digits, punctuation, line ends
// at the least) and almost none whose low byte is. Single-byte text has no
// zero bytes at all, and runs of zeros fill both places alike.
std::uint32_t utf16ByZeros(const unsigned char* bytes, std::size_t n)
{
    const std::size_t units = n / 2;
    std::size_t zerosFirst = 0;
    std::size_t zerosSecond = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        zerosFirst += bytes[i] == 0;
        zerosSecond += bytes[i + 1] == 0;
    }
    auto marks = [&](std::size_t high, std::size_t low) { return high * 16 >= units && high > 0 && low * 8 <= high; };
    if (marks(zerosSecond, zerosFirst))
        return Utf16LeCodePage;
    if (marks(zerosFirst, zerosSecond))
        return Utf16BeCodePage;
    return 0;
}

}

std::uint32_t detectCodePage(const unsigned char* bytes, std::size_t n)
{
    if (n < 3)
        return WesternCodePage;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return Utf8CodePage;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return Utf16LeCodePage;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        return Utf16BeCodePage;
    n = std::min(n, EncodingDetectionBytes);
    if (std::uint32_t utf16 = utf16ByZeros(bytes, std::min(n, EncodingDetectionWindow)))
        return utf16;
    // ASCII tells nothing about the code page (every English text of Project
    // Gutenberg opens with a long ASCII header): the window that decides
    // starts at the first byte that is not ASCII.
    const unsigned char* const end = bytes + n;
    bytes = std::find_if(bytes, end, [](unsigned char byte) { return byte >= 0x80; });
    n = std::min<std::size_t>(static_cast<std::size_t>(end - bytes), EncodingDetectionWindow);
    // Without a byte order mark UTF-8 Cyrillic still reads as letter pairs in
    // ISO 8859-5 (D0/D1 then A0..BF); text that is well-formed UTF-8 is UTF-8.
    if (isUtf8Text(bytes, n))
        return Utf8CodePage;

    // Each candidate reads the same bytes as letters of its own alphabet; the
    // reading whose letter pairs look most like Russian wins, the earlier
    // code page on a tie.
    std::uint32_t best = 0;
    std::uint32_t candidate = WesternCodePage;
    for (const auto& codePage : builtInCodePages()) {
        const std::uint32_t codePageScore = score(codePage, bytes, n);
        if (codePageScore > best) {
            best = codePageScore;
            candidate = codePage.codePage;
        }
    }
    return best < MinimumScore ? WesternCodePage : candidate;
}

int32_t detectEncoding(const CodePageTable& table, const unsigned char* bytes, std::size_t n)
{
    const int32_t row = table.indexOfCodePage(detectCodePage(bytes, n));
    return row >= 0 ? row : table.indexOfCodePage(WesternCodePage);
}

int32_t detectEncoding(const unsigned char* bytes, std::size_t n)
{
    return detectEncoding(codePageTable(), bytes, n);
}

}
