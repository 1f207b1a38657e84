#include "document/TextFormat.h"

#include "sources/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace zelbo {

namespace {

constexpr TextFormat Formats[TextFormatCount] = {
    { "Line per paragraph", 0xFF, 0x0A },
    { "Indented first line", 0xFFFF, 0x0A20 },
    { "MAC Line per paragraph", 0xFF, 0x0D },
    { "MAC Indented first line", 0xFFFF, 0x0D20 },
};

constexpr std::size_t DetectionBytes = 2048;
constexpr int MaxLines = 50;
constexpr std::size_t MaxLineBytes = 80;

}

const TextFormat& textFormat(std::int32_t format)
{
    return Formats[std::clamp(format, 0, TextFormatCount - 1)];
}

std::int32_t detectFormat(const unsigned char* bytes, std::size_t count)
{
    if (count >= 9) {
        if (std::memcmp(bytes, "<?xml", 5) == 0 || std::memcmp(bytes, "\xEF\xBB\xBF<?xml", 8) == 0)
            return 4;
    }

    bool lineFeeds = std::find(bytes, bytes + count, '\n') != bytes + count;
    unsigned char lineEnd = lineFeeds ? '\n' : '\r';
    std::int32_t base = lineFeeds ? 0 : 2;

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

std::int32_t detectFormat(ByteStream& stream)
{
    unsigned char bytes[DetectionBytes];
    stream.seek(0);
    int count = stream.read(bytes, static_cast<int>(DetectionBytes));
    return detectFormat(bytes, static_cast<std::size_t>(std::max(count, 0)));
}

}
