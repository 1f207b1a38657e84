#include "document/TextFormat.h"

#include <algorithm>

namespace zelbo {

namespace {

constexpr TextFormat Formats[TextFormatCount] = {
    { 0xFF, 0x0A }, // Line per paragraph
    { 0xFFFF, 0x0A20 }, // Indented first line
    { 0xFF, 0x0D }, // MAC Line per paragraph
    { 0xFFFF, 0x0D20 }, // MAC Indented first line
};

constexpr int MaxLines = 50;
constexpr std::size_t MaxLineBytes = 80;

}

const TextFormat& textFormat(std::int32_t format)
{
    return Formats[std::clamp(format, 0, TextFormatCount - 1)];
}

std::int32_t detectTextLayout(const unsigned char* bytes, std::size_t count)
{
    bool lineFeeds = std::find(bytes, bytes + count, '\n') != bytes + count;
    // Carriage-return text only where a carriage return was seen: a long
    // first paragraph of ordinary text must not fall apart into 4096-byte
    // slices.
    bool returns = !lineFeeds && std::find(bytes, bytes + count, '\r') != bytes + count;
    unsigned char lineEnd = lineFeeds ? '\n' : '\r';
    std::int32_t base = returns || count == 0 ? 2 : 0;

    int lines = 0;
    int indented = 0;
    std::size_t i = 0;
    for (;;) {
        std::size_t lineStart = i;
        while (i < count && bytes[i] != lineEnd)
            ++i;
        ++lines;
        if (lineStart < i && bytes[lineStart] == ' ')
            ++indented;
        // The unfinished last line counts, even when empty, whatever its length.
        if (i == count)
            break;
        if (i - lineStart > MaxLineBytes)
            return base;
        ++i; // past the line end
        if (lines == MaxLines)
            break;
    }
    return lines > 10 && indented >= 4 ? base + 1 : base;
}

}
