#include "document/DocumentFormat.h"

#include "sources/ByteStream.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/MemorySource.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace zelbo {
namespace {

TEST(DocumentFormatTest, FormatNamesComeFromTheTable)
{
    const std::pair<std::int32_t, std::string_view> cases[] = {
        { -1, "Invalid format ID" },
        { 0, "Line per paragraph" },
        { 1, "Indented first line" },
        { 2, "MAC Line per paragraph" },
        { 3, "MAC Indented first line" },
        { 4, "XML" },
        { 5, "EPUB" },
        { 6, "HTML" },
        { 7, "Invalid format ID" },
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(formatName(id), name) << id;
}

TEST(DocumentFormatTest, DetectsXmlAndTheLineLayout)
{
    auto lines = [](int count, int indented, char end) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::string(i < indented ? " line" : "line") + end;
        return text;
    };
    // ASCII as UTF-16, with or without its byte order mark.
    auto utf16 = [](const std::string& ascii, bool bigEndian, bool mark) {
        std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : ascii) {
            bytes += bigEndian ? '\0' : c;
            bytes += bigEndian ? c : '\0';
        }
        return bytes;
    };
    struct Case {
        std::string bytes;
        std::int32_t format;
    };
    const Case cases[] = {
        // UTF-16 text: its units are read as the line ends and spaces.
        { utf16(lines(10, 4, '\n'), false, true), 1 },
        { utf16(lines(9, 4, '\n'), false, true), 0 },
        { utf16(lines(10, 4, '\r'), true, true), 3 },
        { utf16(lines(10, 4, '\n'), false, false), 1 },
        { utf16(lines(10, 4, '\n'), true, false), 1 },
        // FictionBook books without a declaration, after a mark or white
        // space, or in UTF-16.
        { "<FictionBook>\n<description/></FictionBook>", 4 },
        { "\xEF\xBB\xBF \r\n\t<FictionBook xmlns=\"x\"><body/></FictionBook>", 4 },
        { "\xEF\xBB\xBF\n<?xml version=\"1.0\"?>\n<FictionBook/>", 4 },
        { utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><FictionBook/>", false, true), 4 },
        { utf16("<FictionBook><body/></FictionBook>", true, false), 4 },
        // HTML pages, and XHTML ones after their declaration; a text that
        // only mentions markup is text.
        { "<html><body>a page</body></html>\n", 6 },
        { "\xEF\xBB\xBF<!DOCTYPE html>\n<html><p>a page</p></html>", 6 },
        { "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"/>", 6 },
        { "A story about <html> tags\n", 0 },
        { "A story about <FictionBook> tags\n", 0 },
        { "<?xml v", 0 }, // 7 bytes: too short for XML
        { "<?xml ve", 0 }, // exactly 8 bytes: still too short
        { "<?xml ver", 4 },
        { "\xEF\xBB\xBF<?xml version=\"1.0\"?>", 4 },
        { "", 2 },
        // Carriage-return text only where a carriage return is seen, also
        // when the first line end lies past the first 2048 bytes.
        { "no breaks at all", 0 },
        { "no line feed\rbut a return", 2 },
        { std::string(5000, 'x'), 0 },
        { std::string(5000, 'x') + "\n" + lines(20, 20, '\n'), 0 },
        { std::string(5000, 'x') + "\r\n" + lines(20, 20, '\r'), 0 },
        { std::string(5000, 'x') + "\r" + lines(20, 20, '\r'), 2 },
        { std::string(40000, 'x') + "\r" + lines(20, 20, '\r'), 2 },
        { lines(10, 4, '\n'), 1 }, // ten lines and the empty remainder make eleven
        { lines(9, 4, '\n'), 0 },
        { lines(10, 3, '\n'), 0 },
        { lines(10, 4, '\r'), 3 },
        { lines(9, 4, '\r'), 2 },
        { lines(10, 4, '\n') + std::string(81, 'x') + "\n", 0 }, // a closed line of 81 bytes
        { lines(10, 4, '\n') + std::string(80, 'x') + "\n", 1 },
        { lines(10, 4, '\n') + std::string(500, 'x'), 1 }, // an unfinished line of any length
        { std::string(81, 'x') + "\n" + lines(20, 20, '\n'), 0 },
        { std::string(79, 'x') + "\r\n" + lines(20, 20, '\n'), 1 }, // the carriage return counts: 80 bytes
        { std::string(80, 'x') + "\r\n" + lines(20, 20, '\n'), 0 },
        { lines(50, 0, '\n') + lines(10, 10, '\n'), 0 }, // only the first 50 lines are looked at
        { lines(46, 0, '\n') + lines(10, 10, '\n'), 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectFormat(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.format)
            << c.bytes.substr(0, 40);
        auto stream = test::memoryStream(c.bytes);
        EXPECT_EQ(detectFormat(*stream), c.format);
    }
}

TEST(DocumentFormatTest, EveryRowLoadsItsOwnId)
{
    test::DocumentTestContext context;
    for (const DocumentFormat& format : documentFormats()) {
        EXPECT_EQ(documentFormat(format.id), &format);
        const char* bytes = format.id == XmlFormat ? "<?xml version=\"1.0\"?><FictionBook><body><p>x</p></body></FictionBook>"
            : format.id == EpubFormat || format.id == HtmlFormat ? "<html><body><p>x</p></body></html>"
                                                                 : "line\n";
        auto stream = test::memoryStream(bytes);
        auto document = loadDocument(context.context, nullptr, *stream, format.id, -1, nullptr);
        ASSERT_TRUE(document) << format.name;
        EXPECT_EQ(document->format(), format.id) << format.name;
    }
    auto stream = test::memoryStream("line\n");
    EXPECT_FALSE(loadDocument(context.context, nullptr, *stream, FormatCount, -1, nullptr));
    EXPECT_FALSE(loadDocument(context.context, nullptr, *stream, -1, -1, nullptr));
}

TEST(DocumentFormat, TheIndexBudgetGrowsWithTheBookUpTo320MiB)
{
    constexpr std::size_t MiB = 1024 * 1024;
    const struct {
        std::uint32_t bookBytes;
        std::size_t budget;
    } rows[] = {
        { 0, 64 * MiB },
        { 10 * MiB, 224 * MiB },
        { 16 * MiB, 320 * MiB },
        { 60 * MiB, 320 * MiB },
        { 0xFFFFFFFFu, 320 * MiB },
    };
    for (const auto& row : rows)
        EXPECT_EQ(indexBudget(row.bookBytes), row.budget) << row.bookBytes;
}

}
}
