/*
 * Checks TextDocument, which reads a plain text file from a ByteStream into one body of
 * paragraphs. The format number picks which line breaks end a paragraph, and a paragraph never
 * holds more than 4096 bytes, cut only between whole characters. A byte order mark is skipped, and
 * an encoding of -1 makes the loader pick a code page from the first bytes. Loading builds
 * per-paragraph records of file offset, byte length and character start, and getParagraph decodes
 * and normalises text on request, so lengths counted at load must match what normalizeText writes.
 */
#include "document/TextDocument.h"

#include "encodings/Utf.h"
#include "encodings/CodePageTable.h"
#include "sources/ProgressSink.h"
#include "tests/support/MemorySource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

// TextDocument takes a row of codePageTable, not a code page number. The expectation reports any
// code page the table lacks.
std::int32_t row(std::uint32_t codePage)
{
    std::int32_t index = codePageTable().indexOfCodePage(codePage);
    EXPECT_GE(index, 0) << "code page " << codePage << " is missing";
    return index;
}

std::u16string textOf(const Paragraph& paragraph)
{
    // Paragraph text is not terminated, so only length units are taken.
    return std::u16string(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
}

std::vector<std::u16string> paragraphsOf(TextDocument& document)
{
    std::vector<std::u16string> texts;
    for (std::int32_t i = 0; i < document.paragraphCount(0); ++i) {
        Paragraph paragraph;
        document.getParagraph(paragraph, 0, i);
        // The index's length, worked out at load, must equal the length of the text getParagraph
        // produces.
        EXPECT_EQ(paragraph.length, document.paragraphLength(0, i)) << "paragraph " << i;
        texts.push_back(textOf(paragraph));
    }
    return texts;
}

struct Loaded {
    std::unique_ptr<ByteStream> stream;
    std::unique_ptr<TextDocument> document;
};

Loaded load(std::string_view bytes, std::int32_t format, std::int32_t encoding, ProgressSink* progress = nullptr)
{
    // The stream is kept with the document, which is handed it by reference, so both live for as
    // long as the test uses them.
    Loaded loaded;
    loaded.stream = test::memoryStream(bytes);
    loaded.document = std::make_unique<TextDocument>(progress, *loaded.stream, nullptr, format, encoding, nullptr);
    return loaded;
}

TEST(TextDocumentTest, SplitsByTheFormatsBreakRules)
{
    struct Case {
        std::string_view bytes;
        std::int32_t format;
        std::vector<std::u16string> paragraphs;
    };
    // Format 0 ends a paragraph at every line feed. Format 1 joins lines with a space and starts a
    // new paragraph at a line beginning with a space. In the CR LF case, format 3 joins lines
    // until the blank line. An empty file still has one empty paragraph, and a final line feed
    // adds an empty one.
    const Case cases[] = {
        { "a\n\n\nb", 0, { u"a", u"", u"", u"b" } },
        // The first line feed stays in the letter's paragraph; the third
        // reuses the second, which already ended a paragraph.
        { "a\n\n\nb", 2, { u"a", u"", u"b" } },
        { "one\ntwo\n three\nfour", 1, { u"one two", u"three four" } },
        { "a\tb\n\tc", 1, { u"a b c" } }, // a tab is no indentation
        { "a\r\nb\r\n c\r\n\r\nd", 0, { u"a", u"b", u"c", u"", u"d" } },
        { "a\r\nb\r\n c\r\n\r\nd", 1, { u"a b", u"c", u"d" } },
        // The final line feed completes CR LF CR LF, which ends a paragraph in every format.
        { "a\r\nb\r\n c\r\n\r\nd", 2, { u"a", u"b", u"c", u"", u"", u"d" } },
        { "a\r\nb\r\n c\r\n\r\nd", 3, { u"a b c", u"d" } },
        { "a\r\rb\rc\r c", 3, { u"a", u"b c", u"c" } }, // two carriage returns always end a paragraph
        { "", 0, { u"" } },
        { "text\n", 0, { u"text", u"" } },
    };
    for (const Case& c : cases) {
        auto loaded = load(c.bytes, c.format, row(1252));
        EXPECT_EQ(paragraphsOf(*loaded.document), c.paragraphs) << "format " << c.format << " bytes " << c.bytes;
    }
}

TEST(TextDocumentTest, CapsParagraphsAt4096BytesWithoutLosingAByte)
{
    std::string bytes;
    // Ten thousand letters with no break force the cap: 4096 + 4096 + 1808 = 10000 bytes, with
    // each piece starting where the last one ended.
    for (int i = 0; i < 10000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    auto loaded = load(bytes, 0, row(1252));
    TextDocument& document = *loaded.document;
    ASSERT_EQ(document.paragraphCount(0), 3);
    const std::uint32_t offsets[] = { 0, 4096, 8192 };
    const std::uint32_t lengths[] = { 4096, 4096, 1808 };
    std::u16string joined;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(document.record(i).fileOffset, offsets[i]);
        EXPECT_EQ(document.record(i).byteLength, lengths[i]);
        EXPECT_EQ(document.paragraphLength(0, i), static_cast<std::int32_t>(lengths[i]));
        Paragraph paragraph;
        document.getParagraph(paragraph, 0, i);
        joined += textOf(paragraph);
    }
    EXPECT_EQ(joined, std::u16string(bytes.begin(), bytes.end()));
    // After the last paragraph comes a record with byte length 0 whose charStart is the total
    // character count.
    EXPECT_EQ(document.record(3).charStart, 10000u) << "the sentinel";
    EXPECT_EQ(document.record(3).byteLength, 0u);
}

// UTF-16 bytes of a text, in either byte order.
std::string utf16Bytes(std::u16string_view text, bool bigEndian)
{
    std::string bytes;
    for (char16_t unit : text) {
        // Big-endian writes the high byte first, and little-endian writes the low byte first.
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(TextDocumentTest, CapCutsBetweenCharacters)
{
    const std::string letters1251 = "\xCF\xF0\xE8\xE2\xE5\xF2"; // Привет
    std::string utf8Letters;
    for (int i = 0; i < 3000; ++i)
        utf8Letters += "\xD0\x96"; // Ж
    std::string shiftJis;
    for (int i = 0; i < 3000; ++i)
        shiftJis += "\x93\xFA"; // 日
    std::u16string emoji;
    for (int i = 0; i < 2000; ++i)
        emoji += u"\U0001F600";
    struct Case {
        const char* what;
        std::uint32_t codePage;
        std::string bytes;
        std::uint32_t firstLength; // bytes of the first paragraph
    };
    // Each case puts a multi-byte character where a 4096-byte cut would split it. One byte then
    // 2047 two-byte letters end at 4095, and the next letter would cross 4096, while with two
    // single bytes first they end exactly at 4096. A three-byte dash after 4094 bytes would end at
    // 4097, so the cut falls before it, but after 4093 bytes it fits. In UTF-16, one two-byte unit
    // and 1023 four-byte surrogate pairs end at 4094.
    const Case cases[] = {
        { "two-byte letters from an odd offset", 65001, "a" + utf8Letters, 4095 },
        { "two-byte letters from an even offset", 65001, "ab" + utf8Letters, 4096 },
        { "a dash across the cap", 65001, std::string(4094, 'x') + "\xE2\x80\x94yz", 4094 },
        { "a dash that just fits", 65001, std::string(4093, 'x') + "\xE2\x80\x94yz", 4096 },
        { "a four-byte character", 65001, std::string(4093, 'x') + "\xF0\x9F\x98\x80yz", 4093 },
        { "Shift-JIS from an odd offset", 932, "a" + shiftJis, 4095 },
        { "single bytes are cut anywhere", 1251, std::string(4095, 'x') + letters1251, 4096 },
        { "UTF-16 surrogate pairs", 1200, "x" + std::string(1, '\0') + utf16Bytes(emoji, false), 4094 },
        { "UTF-16 big-endian", 1201, utf16Bytes(u"x" + emoji, true), 4094 },
    };
    const auto& table = codePageTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = load(c.bytes, 0, row(c.codePage));
        TextDocument& document = *loaded.document;
        ASSERT_GE(document.paragraphCount(0), 2);
        EXPECT_EQ(document.record(0).byteLength, c.firstLength);
        EXPECT_EQ(document.record(1).fileOffset, c.firstLength) << "no byte lost or read twice";
        std::u16string joined;
        for (const auto& paragraph : paragraphsOf(document))
            joined += paragraph;
        // Decoding the whole file in one go gives the reference text that the paragraphs must join
        // back into.
        auto whole = table.decode(row(c.codePage), reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(joined, std::u16string(whole.begin(), whole.end()));
        // No replacement character may appear, as one would if a cut had split a character.
        EXPECT_EQ(joined.find(u'\uFFFD'), std::u16string::npos);
    }
}

TEST(TextDocumentTest, AByteOrderMarkIsNoText)
{
    const std::u16string text = u"Вий\n\nГлава первая";
    const std::string utf8 = utf16ToUtf8(text);
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t encoding;
        std::uint32_t firstOffset;
        std::u16string first;
    };
    // Whether the encoding is detected or chosen, a three-byte UTF-8 mark or a two-byte UTF-16
    // mark is skipped, so the first record starts after it.
    const Case cases[] = {
        { "UTF-8, detected", "\xEF\xBB\xBF" + utf8, -1, 3, u"Вий" },
        { "UTF-8, chosen", "\xEF\xBB\xBF" + utf8, row(65001), 3, u"Вий" },
        { "UTF-16LE, detected", "\xFF\xFE" + utf16Bytes(text, false), -1, 2, u"Вий" },
        { "UTF-16BE, chosen", "\xFE\xFF" + utf16Bytes(text, true), row(1201), 2, u"Вий" },
        // Read with another code page, the mark's bytes are text like any other.
        { "windows-1251 chosen", "\xEF\xBB\xBF" "abc\n\nd", row(1251), 0, u"\u043F\u00BB\u0457abc" },
        { "no mark", utf8, -1, 0, u"Вий" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = load(c.bytes, 0, c.encoding);
        EXPECT_EQ(loaded.document->record(0).fileOffset, c.firstOffset);
        auto paragraphs = paragraphsOf(*loaded.document);
        ASSERT_FALSE(paragraphs.empty());
        EXPECT_EQ(paragraphs.front(), c.first);
    }
}

TEST(TextDocumentTest, SplitsUtf16TextByItsUnits)
{
    std::u16string long10000;
    for (int i = 0; i < 10000; ++i)
        long10000 += static_cast<char16_t>(u'а' + i % 32);
    // Each text is loaded as UTF-8 and as UTF-16 in both byte orders under all four formats. The
    // UTF-8 paragraphs are the reference, so UTF-16 must find the same breaks by whole units, and
    // the lookalike units must not match byte-wise.
    const std::u16string texts[] = {
        u"Вий\n\nГлава первая\nТекст\n  дальше\n",
        u"а\r\nб\r\n в\r\n\r\nг",
        u"а\r\rб\rв\r г",
        u"a\n\n\nb",
        // Units whose bytes hold 0x0A, 0x0D or 0x20 break nothing: U+0A0D, U+200A, U+0D20.
        u"\u0A0D\u200A\u0D20\u0A0A\n\u0D0D",
        long10000,
    };
    for (const auto& text : texts) {
        for (std::int32_t format = 0; format < 4; ++format) {
            SCOPED_TRACE(utf16ToUtf8(text.substr(0, 20)) + " format " + std::to_string(format));
            auto utf8 = load(utf16ToUtf8(text), format, row(65001));
            auto expected = paragraphsOf(*utf8.document);
            for (bool bigEndian : { false, true }) {
                auto loaded = load(utf16Bytes(text, bigEndian), format, row(bigEndian ? 1201 : 1200));
                TextDocument& document = *loaded.document;
                // Only texts under 4096 units are compared with the UTF-8 load. Every text must
                // still start each paragraph at an even byte and stay within MaxParagraphBytes.
                if (text.size() < 4096) {
                    EXPECT_EQ(paragraphsOf(document), expected);
                }
                for (std::int32_t i = 0; i < document.paragraphCount(0); ++i) {
                    EXPECT_EQ(document.record(i).fileOffset % 2, 0u);
                    EXPECT_LE(document.record(i).byteLength, TextDocument::MaxParagraphBytes);
                }
            }
        }
    }
    // 10000 units without a break: paragraphs of 2048, 2048, 2048, 2048 and 1808 units.
    auto loaded = load(utf16Bytes(long10000, false), 0, row(1200));
    ASSERT_EQ(loaded.document->paragraphCount(0), 5);
    EXPECT_EQ(loaded.document->paragraphLength(0, 4), 1808);
    std::u16string joined;
    for (const auto& paragraph : paragraphsOf(*loaded.document))
        joined += paragraph;
    EXPECT_EQ(joined, long10000);
    // An odd last byte is half a unit: it decodes to nothing but stays in the file's last paragraph.
    auto odd = load(utf16Bytes(u"ab", false) + "c", 0, row(1200));
    EXPECT_EQ(paragraphsOf(*odd.document), std::vector<std::u16string> { u"ab" });
    // The record holds five bytes: the four of "ab" and the odd one.
    EXPECT_EQ(odd.document->record(0).byteLength, 5u);
}

TEST(TextDocumentTest, IndexOperationsOverEmptyAndNonEmptyParagraphs)
{
    // Paragraph lengths 0, 5, 0, 3.
    auto loaded = load("\nhello\n\nabc", 0, row(1252));
    TextDocument& document = *loaded.document;
    ASSERT_EQ(document.paragraphCount(0), 4);
    // The body length is 8 = 0 + 5 + 0 + 3, because empty paragraphs add nothing to the character
    // offsets.
    EXPECT_EQ(document.bodyLength(0), 8);

    // An offset maps to the paragraph holding it, and an empty paragraph at that offset is passed
    // over for the next one, so offset 0 gives paragraph 1 and offset 5 gives 3. Offset 8, the
    // body's end, gives the paragraph count 4, and out-of-range offsets give 0.
    const std::pair<std::int32_t, std::int32_t> at[] = {
        { -1, 0 }, { 0, 1 }, { 4, 1 }, { 5, 3 }, { 7, 3 }, { 8, 4 }, { 9, 0 },
    };
    for (auto [offset, paragraph] : at)
        EXPECT_EQ(document.paragraphAt(0, offset), paragraph) << "offset " << offset;

    // paragraphStart gives the character offset where a paragraph begins. Index -1 gives 0, and
    // indexes past the end give the body length 8.
    const std::pair<std::int32_t, std::int32_t> starts[] = { { -1, 0 }, { 0, 0 }, { 2, 5 }, { 3, 5 }, { 4, 8 }, { 14, 8 } };
    for (auto [index, start] : starts)
        EXPECT_EQ(document.paragraphStart(0, index), start) << "index " << index;

    EXPECT_EQ(document.paragraphLength(0, -1), 0);
    EXPECT_EQ(document.paragraphLength(0, 4), 0);
    Paragraph paragraph;
    document.getParagraph(paragraph, 0, 1);
    EXPECT_EQ(textOf(paragraph), u"hello");
    // Plain text paragraphs get first-line indent 3, no flags, no links and one attribute per
    // character.
    EXPECT_EQ(paragraph.firstLineIndent, 3);
    EXPECT_EQ(paragraph.flags, 0);
    EXPECT_EQ(paragraph.attributes.size(), 5u);
    EXPECT_EQ(paragraph.attributes[4], 0);
    EXPECT_FALSE(paragraph.links);
    document.getParagraph(paragraph, 0, 4);
    EXPECT_EQ(paragraph.length, 0) << "one past the last paragraph";
    EXPECT_FALSE(paragraph.text);
}

TEST(TextDocumentTest, NormalisesWhiteSpaceAndSoftHyphens)
{
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        { u"  x\u00ADy  z ", u"xy z" },
        { u"\u00AD \t\u00ADword", u"word" },
        { u"a \u00AD b", u"a b" },
        { u"a\u00AD\u00AD", u"a" },
        { u"\r\n\r\n", u"" },
        { u"one\u00A0two", u"one\u00A0two" }, // a no-break space is a word character
    };
    for (const Case& c : cases) {
        std::u16string out(c.in.size(), u'?');
        std::size_t count = normalizeText(c.in.data(), c.in.size(), out.data(), out.size());
        out.resize(count);
        EXPECT_EQ(out, c.out);
        // A null output only counts what would be written.
        EXPECT_EQ(normalizeText(c.in.data(), c.in.size(), nullptr, c.in.size()), count);
    }
    std::u16string out(2, u'?');
    EXPECT_EQ(normalizeText(u"ab cd", 5, out.data(), 2), 2u);
    EXPECT_EQ(out, u"ab") << "stops at the limit";
}

TEST(TextDocumentTest, CountingAgreesWithTheTextProduced)
{
    // The loader only counts; getParagraph writes. Random mixes of blanks,
    // soft hyphens and letters must give the same length both ways.
    const char16_t alphabet[] = { u' ', u'\t', u'\n', u'\r', 0x00AD, u'a', u'b', 0x0416, 0x00A0, 0x0001 };
    // A linear congruential generator with a fixed seed gives the same 2000 texts of 0 to 39 units
    // on every run. Its upper bits pick the letters.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        std::size_t length = round % 40;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % std::size(alphabet)];
        }
        std::u16string out(text.size(), u'?');
        std::size_t written = normalizeText(text.data(), text.size(), out.data(), out.size());
        // Counting with no output must match writing for every text, or the loader's lengths would
        // disagree with the text getParagraph gives.
        ASSERT_EQ(normalizeText(text.data(), text.size(), nullptr, text.size()), written) << round;
        out.resize(written);
        // Output never holds two spaces in a row or a soft hyphen.
        EXPECT_EQ(out.find(u"  "), std::u16string::npos);
        EXPECT_EQ(out.find(char16_t(0x00AD)), std::u16string::npos);
    }
}

TEST(TextDocumentTest, DetectsTheCodePageFromTheFirstBytesAndDecodesWithIt)
{
    // "Съешь же ещё этих мягких французских булок" twice, in windows-1251.
    const std::string sentence = "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 "
                                 "\xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA";
    auto loaded = load(sentence + "\n" + sentence, 0, -1);
    // With encoding -1 the loader settles on windows-1251 for these bytes, and the second
    // paragraph is then decoded with that page.
    EXPECT_EQ(loaded.document->encoding(), row(1251));
    EXPECT_EQ(loaded.document->record(0).fileOffset, 0u) << "detection seeks back";
    auto paragraphs = paragraphsOf(*loaded.document);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[1], u"Съешь же ещё этих мягких французских булок");
}

TEST(TextDocumentTest, ReportsTheRangeAndThePositionOfEveryBreak)
{
    struct Recorder final : ProgressSink {
        void setRange(std::uint32_t total) override { ranges.push_back(total); }
        void report(std::uint32_t position) override { positions.push_back(position); }
        std::vector<std::uint32_t> ranges;
        std::vector<std::uint32_t> positions;
    } recorder;
    // The range is the file size, 9 bytes. Each position is the byte just past a line feed that
    // ended a paragraph: 3, 6 and 7.
    auto loaded = load("ab\ncd\n\nef", 0, row(1252), &recorder);
    EXPECT_EQ(recorder.ranges, std::vector<std::uint32_t> { 9 });
    EXPECT_EQ(recorder.positions, (std::vector<std::uint32_t> { 3, 6, 7 }));
}

TEST(TextDocumentTest, RejectsAFormatThatIsNotPlainText)
{
    auto stream = test::memoryStream("x");
    // Formats 0 to 3 are the plain text ones used above, and format 4 makes the constructor throw
    // std::invalid_argument.
    EXPECT_THROW(TextDocument(nullptr, *stream, nullptr, 4, 0, nullptr), std::invalid_argument);
}

}
}
