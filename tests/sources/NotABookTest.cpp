/*
 * Checks that notABookKind names each recognised non-book format and returns no kind for text in
 * any encoding, for input too short for a signature and for no input. It also checks that
 * isZipArchive is true exactly for the cases expected to be a ZIP archive.
 */
#include "sources/NotABook.h"

#include "tests/support/MemorySource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelbo {
namespace {

// Widens each ASCII character to two bytes. The zero byte comes first for big-endian and second
// for little-endian, so zeros fall on only one side of each pair.
std::string utf16(std::string_view ascii, bool bigEndian)
{
    std::string bytes;
    for (char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

TEST(NotABookTest, BinaryFormatsAreToldFromText)
{
    using namespace std::string_literals;
    std::string binary(600, 'x');
    // A zero every 7 bytes: since 7 is odd, the zeros fall at both even and odd offsets, unlike
    // the UTF-16 cases.
    for (std::size_t i = 0; i < binary.size(); i += 7)
        binary[i] = '\0';
    // Only three zeros among ordinary text, so the bytes must still count as text.
    std::string strayZeros = "A text with a few stray zeros\n"s + '\0' + "here" + '\0' + '\0' + " and there";
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string_view> kind;
    } cases[] = {
        { "PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "PNG picture" },
        { "JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "JPEG picture" },
        { "ZIP", "PK\x03\x04\x14\0\0\0\x08\0"s, "ZIP archive" },
        { "empty ZIP", "PK\x05\x06"s + std::string(18, '\0'), "ZIP archive" },
        { "PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"s, "PDF document" },
        { "gzip", "\x1F\x8B\x08\0\0\0\0\0"s, "gzip data" },
        { "bzip2", "BZh91AY&SY\x12\x34"s, "bzip2 data" },
        { "program", "\x7F" "ELF\x02\x01\x01\0"s, "program" },
        { "MP4", "\0\0\0\x18" "ftypmp42"s, "MP4 media" },
        { "zeros on both sides of the pairs", binary, "binary data" },
        // Texts, whatever they start with.
        { "text starting like bzip2", "BZh9 is what the note said.\n", std::nullopt },
        { "text starting with PK", "PK, the initials, signed\n", std::nullopt },
        { "windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!\r\n", std::nullopt },
        { "UTF-16LE without a mark", utf16("Plain English text, line after line.\n", false), std::nullopt },
        { "UTF-16BE without a mark", utf16("Plain English text, line after line.\n", true), std::nullopt },
        { "stray zeros", strayZeros, std::nullopt },
        { "too short for a signature", "PK", std::nullopt },
        { "nothing", "", std::nullopt },
    };
    for (const auto& c : cases) {
        // Each of the two checks reads through its own RandomAccessBytes over the same bytes.
        auto bytes = RandomAccessBytes::ofSource(std::make_unique<test::MemorySource>(c.bytes));
        EXPECT_EQ(notABookKind(bytes), c.kind) << c.name;
        auto again = RandomAccessBytes::ofSource(std::make_unique<test::MemorySource>(c.bytes));
        // Only the plain and the empty ZIP cases expect true here; every other case expects false.
        EXPECT_EQ(isZipArchive(again), c.kind == std::optional<std::string_view>("ZIP archive")) << c.name;
    }
}

}
}
