/*
 * Tests the table of code pages, which is built from a predicate saying which code pages the
 * platform can convert. The tests cover finding rows by code page or by name and how each decoder
 * kind turns bytes into UTF-16. Most tests use the shared table from codePageTable(). Others build
 * their own table with CodePageTable::build and a predicate that hides some or all platform
 * converters, so the built-in single-byte tables and the table's own UTF-8 and UTF-16 decoders can
 * be checked alone. One test reads iconv's mapping back byte by byte to check the built-in tables
 * and skips itself when iconv is not installed.
 */
#include "encodings/CodePageTable.h"

#include "encodings/SingleByteTables.h"
#include "tests/support/TestSupport.h"

#include <unicode/uvernum.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using namespace std::literals;

using Kind = CodePageTable::DecoderKind;

std::u16string decodeText(const CodePageTable& table, int32_t row, std::string_view bytes)
{
    // decode takes raw unsigned bytes, so the char data of the view is reinterpreted and passed
    // with its full length, embedded zero bytes included.
    auto text = table.decode(row, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Copying the decoded units into a std::u16string lets EXPECT_EQ compare them with u""
    // literals and print both sides on failure.
    return std::u16string(text.begin(), text.end());
}

// Lists each row's code page in index order, the form the order checks below compare.
std::vector<std::uint32_t> codePagesOf(const CodePageTable& table)
{
    std::vector<std::uint32_t> codePages;
    for (int32_t i = 0; i < table.rowCount(); ++i)
        codePages.push_back(table.row(i)->codePage);
    return codePages;
}

// The rows that follow the catalogue's, in the order they were added.
const std::vector<std::uint32_t> Appended { 1200, 1201 };

// The catalogue's rows stand in code page order and the appended rows follow
// them, so a row index stored with a book keeps its meaning.
void expectCatalogueThenAppended(const std::vector<std::uint32_t>& codePages)
{
    // Asserted first so catalogueEnd below never points before begin(); the ASSERT returns from
    // this helper early when it fails.
    ASSERT_GT(codePages.size(), Appended.size());
    // catalogueEnd is where the appended rows start; with 50 rows it is index 48, and rows 48 and
    // 49 must be 1200 and 1201.
    auto catalogueEnd = codePages.end() - static_cast<std::ptrdiff_t>(Appended.size());
    EXPECT_TRUE(std::is_sorted(codePages.begin(), catalogueEnd));
    EXPECT_EQ(std::vector<std::uint32_t>(catalogueEnd, codePages.end()), Appended);
}

TEST(CodePageTable, KeepsTheCatalogueEntriesIcuConvertsInCodePageOrder)
{
    const auto& table = codePageTable();
    auto codePages = codePagesOf(table);
    expectCatalogueThenAppended(codePages);
    std::vector<std::uint32_t> sorted = codePages;
    std::sort(sorted.begin(), sorted.end());
    // On the sorted copy, adjacent_find returns end() only when no code page occurs twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (std::uint32_t wanted : { 1251u, 20866u, 866u, 28595u, 1252u, 65001u, 1200u, 1201u })
        EXPECT_GE(table.indexOfCodePage(wanted), 0) << wanted;
    for (std::uint32_t absent : { 0u, 1202u, 10010u, 10017u, 10079u, 10082u, 20261u })
        EXPECT_EQ(table.indexOfCodePage(absent), -1) << absent;
#if U_ICU_VERSION_MAJOR_NUM == 72
    // Pinned only for ICU 72, because the catalogue keeps the entries ICU converts, so its size
    // and the indices below depend on the ICU build.
    EXPECT_EQ(table.rowCount(), 50);
    // The rows books were stored with before UTF-16 was added.
    EXPECT_EQ(table.indexOfCodePage(1251), 23);
    EXPECT_EQ(table.indexOfCodePage(65001), 47);
#endif
    for (int32_t i = 0; i < table.rowCount(); ++i) {
        const auto* row = table.row(i);
        // 866 always decodes through its built-in table, the two appended UTF-16 rows through the
        // table's own decoders, and every other row through the platform.
        Kind expected = row->codePage == 866 ? Kind::Table
            : row->codePage == 1200          ? Kind::Utf16Le
            : row->codePage == 1201          ? Kind::Utf16Be
                                             : Kind::Platform;
        EXPECT_EQ(row->decoder, expected) << row->codePage;
    }
    EXPECT_EQ(table.nameOf(table.indexOfCodePage(1200)), "UTF-16LE");
    EXPECT_EQ(table.nameOf(table.indexOfCodePage(1201)), "UTF-16BE");

    int32_t utf8 = table.indexOfCodePage(65001);
    EXPECT_EQ(table.nameOf(utf8), "UTF-8");
    // The fallback row for Cyrillic must be the 1251 row in this table and in each table built
    // below.
    EXPECT_EQ(table.cyrillicFallbackRow(), table.indexOfCodePage(1251));
    // The built-in tables ride along with the platform's rows.
    for (const auto& builtIn : builtInCodePages())
        EXPECT_EQ(table.singleByteTable(table.indexOfCodePage(builtIn.codePage)), builtIn.table);
    // 437 has no built-in table; should 437 be absent, index -1 also yields nullptr, so this check
    // holds either way.
    EXPECT_EQ(table.singleByteTable(table.indexOfCodePage(437)), nullptr);
}

// One simulated platform: has is the predicate handed to build, and the other fields give the
// expected name, aliases and decoder of the row the table supplies in place of the missing
// converter.
struct PoorPlatform {
    const char* description;
    bool (*has)(std::uint32_t);
    std::uint32_t missing; // the code page the platform lacks that the table still decodes
    const char* name;
    // std::nullopt means the filled-in row has no such alias.
    std::optional<std::string> alias1;
    std::optional<std::string> alias2;
    Kind decoder;
};

TEST(CodePageTable, FillsInWhatThePlatformLacks)
{
    // Losing UTF-8 brings in the own UTF-8 decoder; losing KOI8-R or 1252 brings in a built-in
    // table with the platform's name and aliases.
    const PoorPlatform platforms[] = {
        { "no UTF-8", [](std::uint32_t cp) { return cp != 65001; }, 65001, "UTF-8", std::nullopt, std::nullopt,
            Kind::Utf8 },
        { "no KOI8-R", [](std::uint32_t cp) { return cp != 20866; }, 20866, "Russian - KOI8", "koi8-r", std::nullopt,
            Kind::Table },
        { "no 1252", [](std::uint32_t cp) { return cp != 1252; }, 1252, "ANSI - Latin I", "windows-1252",
            "ISO-8859-1", Kind::Table },
    };
    for (const auto& platform : platforms) {
        SCOPED_TRACE(platform.description);
        auto table = CodePageTable::build(platform.has);
        expectCatalogueThenAppended(codePagesOf(*table));
        // The row count matches the full table's, so a missing platform converter never shifts row
        // indices.
        EXPECT_EQ(table->rowCount(), codePageTable().rowCount());
        int32_t index = table->indexOfCodePage(platform.missing);
        ASSERT_GE(index, 0);
        const auto* row = table->row(index);
        EXPECT_EQ(row->name, platform.name);
        EXPECT_EQ(row->alias1, platform.alias1);
        EXPECT_EQ(row->alias2, platform.alias2);
        EXPECT_EQ(row->decoder, platform.decoder);
        EXPECT_EQ(table->cyrillicFallbackRow(), table->indexOfCodePage(1251));
    }
}

TEST(CodePageTable, WithoutAnyPlatformConverterHasTheBuiltInsAndUtf8)
{
    // With a predicate that is always false, only the built-in tables, UTF-8 and the two UTF-16
    // rows remain.
    auto table = CodePageTable::build([](std::uint32_t) { return false; });
    // The catalogue part is still sorted by code page, and the UTF-16 rows still come last.
    EXPECT_EQ(codePagesOf(*table), (std::vector<std::uint32_t> { 866, 1251, 1252, 20866, 28595, 65001, 1200, 1201 }));
    // 1251 is the second entry of that list, so the fallback row is index 1.
    EXPECT_EQ(table->cyrillicFallbackRow(), 1);
    EXPECT_EQ(decodeText(*table, table->indexOfCodePage(866), "\x8F\xE0\xA8\xA2\xA5\xE2"), u"Привет");
    EXPECT_EQ(decodeText(*table, table->indexOfCodePage(20866), "\xF0\xD2\xC9\xD7\xC5\xD4"), u"Привет");
    EXPECT_EQ(decodeText(*table, table->indexOfCodePage(28595), "\xBF\xE0\xD8\xD2\xD5\xE2"), u"Привет");
    // 0x98 has no character in 1251 and comes out as U+00A0.
    EXPECT_EQ(decodeText(*table, table->indexOfCodePage(1251), "\xCF\xF0\xE8\xE2\xE5\xF2 \x98"), u"Привет \u00A0");
    // 0x81 and 0x9D are undefined in 1252 and also become U+00A0, while 0x80 maps normally.
    EXPECT_EQ(decodeText(*table, table->indexOfCodePage(1252), "caf\xE9 \x80\x81\x9D"), u"café €\u00A0\u00A0");
    EXPECT_EQ(decodeText(*table, table->indexOfCodePage(65001), "\xD0\x9F\xD1\x80\xD0\xB8"), u"При");
}

TEST(CodePageTable, FindsRowsByNameOrAliasIgnoringCase)
{
    const auto& table = codePageTable();
    const std::pair<const char*, std::uint32_t> names[] = {
        { "iso-8859-1", 1252 }, // also an alias of 28591, which comes later
        { "ISO-8859-1", 1252 },
        { "Windows-1251", 1251 },
        { "KOI8-R", 20866 },
        { "cp866", 866 },
        { "ibm866", 866 },
        { "ansi - cyrillic", 1251 },
        { "utf-8", 65001 },
        { "iso-8859-15", 28605 },
        { "big5", 950 },
        // Other names ICU knows for a code page of the table, and the
        // spellings "x-" and "win" it lacks.
        { "cp1251", 1251 },
        { "CP-1251", 1251 },
        { "win-1251", 1251 },
        { "Win1251", 1251 },
        { "x-cp1251", 1251 },
        { "koi8r", 20866 },
        { "csKOI8R", 20866 },
        { "ibm-866", 866 },
        { "windows-866", 866 },
        { "utf8", 65001 },
        { "UTF8", 65001 },
        { "latin1", 28591 },
        { "ascii", 20127 },
        { "utf-16le", 1200 },
        { "x-mac-cyrillic", 10007 },
    };
    // Row indices are compared rather than code pages, so each name must land on the same row as
    // its code page.
    for (const auto& [name, codePage] : names)
        EXPECT_EQ(table.indexOfName(name), table.indexOfCodePage(codePage)) << name;
    // ucs-2 and utf-16 name no row even though platformEncodingName knows them; the table has only
    // the byte-ordered UTF-16LE and UTF-16BE rows.
    for (const char* unknown : { "", "windows-125", "win-", "win-1251x", "x-", "x-unknown", "ucs-2", "utf-16" })
        EXPECT_EQ(table.indexOfName(unknown), -1) << unknown;
    // A 104-character name that ends in a known spelling must not be found.
    EXPECT_EQ(table.indexOfName(std::string(100, 'a') + "utf8"), -1);
    // The view is 6 bytes long, so the lookup has to honour its length and not stop at the
    // embedded zero byte.
    EXPECT_EQ(table.indexOfName(std::string_view("utf8\0x", 6)), -1);
}

TEST(CodePageTable, PlatformNamesOfEncodingsFollowTheAliasTable)
{
    const std::pair<const char*, const char*> names[] = {
        { "utf8", "UTF-8" },
        { "Unicode-1-1-UTF-8", "UTF-8" },
        { "ucs-2", "UTF-16" },
        { "UTF16", "UTF-16" },
        { "l1", "ISO-8859-1" },
        { "US_ASCII", "US-ASCII" },
        { "x-utf-8", "UTF-8" },
        { "no-such-encoding", "" },
        { "", "" },
    };
    // platformEncodingName gives the platform's canonical name, or an empty string for an unknown
    // or empty name.
    for (const auto& [name, platform] : names)
        EXPECT_EQ(platformEncodingName(name), platform) << name;
    // The platform's exact spelling for windows-1251 is not pinned, so only equality between the
    // aliases is checked.
    EXPECT_EQ(platformEncodingName("cp1251"), platformEncodingName("windows-1251"));
    EXPECT_EQ(platformEncodingName("win_1251"), platformEncodingName("windows-1251"));
}

TEST(CodePageTable, AnswersNeutrallyOutsideTheTable)
{
    const auto& table = codePageTable();
    const unsigned char bytes[] = { 'a', 'b' };
    char16_t out[4] = { u'x', u'x', u'x', u'x' };
    // -1, rowCount() and 1000 cover both sides of the valid range.
    for (int32_t index : { -1, table.rowCount(), 1000 }) {
        EXPECT_EQ(table.row(index), nullptr);
        EXPECT_EQ(table.nameOf(index), std::nullopt);
        EXPECT_EQ(table.singleByteTable(index), nullptr);
        EXPECT_EQ(table.countUnits(index, bytes, 2), 0u);
        EXPECT_EQ(table.convert(index, bytes, 2, out, 4), 0u);
        EXPECT_TRUE(table.decode(index, bytes, 2).empty());
    }
    // convert wrote nothing into out for any invalid row.
    EXPECT_EQ(out[0], u'x');
}

struct Utf8Case {
    std::string_view bytes;
    std::u16string expected;
};

TEST(CodePageTable, OwnUtf8DecoderFollowsItsRules)
{
    // As these cases show, the own decoder drops stray bytes and cut-off sequences, keeps only the
    // low 16 bits of four-byte sequences, and passes surrogate code points through unchecked.
    const Utf8Case cases[] = {
        { "a\xE2\x80\x94z"sv, u"a\u2014z"s },
        { "\xD0\x9F\xC3\xA9"sv, u"Пé"s },
        { "a\xFF" "b"sv, u"ab"s }, // a stray byte is dropped
        { "ab\xE2\x80"sv, u"ab"s }, // a cut-off sequence ends the text with nothing
        { "ab\xC3"sv, u"ab"s },
        { "\xF0\x9F\x98\x80"sv, u"\uF600"s }, // the low 16 bits of U+1F600
        { "\xF0\x9F\x98"sv, u""s },
        { "\xC3" "A"sv, u"A"s }, // the lead is dropped and the next byte starts afresh
        { "\xC3\xC3"sv, u"\u00C3"s }, // any byte with its top bit set completes a pair
        { "\x80\x80"sv, u"\u0000"s }, // ...even after a continuation byte as lead
        { "\xE2\x80\xC3"sv, u"\u0003"s }, // E2 dropped, then 80 C3 make a pair
        { "\xE2\x80" "ABC"sv, u"ABC"s },
        { "\xED\xA0\x80"sv, std::u16string(1, char16_t(0xD800)) }, // a lone surrogate, as it comes
        { "\xF4\x8F\xBF\xBF"sv, u"\uFFFF"s },
        { "\xF4\x90\x80\x80"sv, u"\u0400"s }, // F4 dropped; 90 80 make a pair; the last 80 is cut off
        { "\xF5" "A\xF8" "B"sv, u"AB"s },
    };
    // Hiding only 65001 makes the UTF-8 row use the own decoder, which the next assertion confirms
    // before any case runs.
    auto table = CodePageTable::build([](std::uint32_t cp) { return cp != 65001; });
    int32_t row = table->indexOfCodePage(65001);
    ASSERT_EQ(table->row(row)->decoder, Kind::Utf8);
    for (const auto& test : cases)
        EXPECT_EQ(decodeText(*table, row, test.bytes), test.expected) << ::testing::PrintToString(test.bytes);
}

// Counting must predict converting exactly, for every decoder kind and for
// any bytes at all, and a short buffer must receive a prefix of the full text.
TEST(CodePageTable, CountingAndConvertingAgreeOnAnyBytes)
{
    auto withoutPlatform = CodePageTable::build([](std::uint32_t) { return false; });
    const auto& platform = codePageTable();
    struct Decoder {
        const CodePageTable* table;
        std::uint32_t codePage;
    };
    // The list covers the own UTF-8 decoder, two built-in tables, and platform converters for
    // single-byte, double-byte (932, 936), UTF-7 style (65000) and EBCDIC (37) code pages.
    const Decoder decoders[] = {
        { withoutPlatform.get(), 65001 }, { withoutPlatform.get(), 1251 }, { withoutPlatform.get(), 1252 },
        { &platform, 65001 }, { &platform, 1251 }, { &platform, 932 }, { &platform, 936 }, { &platform, 65000 },
        { &platform, 37 },
    };
    // A fixed seed keeps the random byte strings, and so any failure, reproducible.
    std::mt19937 random(20240611);
    // High bytes and UTF-8 lead bytes dominate, so malformed multi-byte
    // sequences turn up often.
    const unsigned char alphabet[] = { 'a', ' ', '+', '-', 0x0E, 0x0F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC3, 0xD0,
        0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x81, 0x40 };
    for (const auto& decoder : decoders) {
        const int32_t row = decoder.table->indexOfCodePage(decoder.codePage);
        ASSERT_GE(row, 0) << decoder.codePage;
        for (int round = 0; round < 300; ++round) {
            // Lengths run from 0 to 23, so empty input is among the rounds.
            std::vector<unsigned char> bytes(random() % 24);
            for (auto& byte : bytes)
                byte = alphabet[random() % sizeof alphabet];
            const std::size_t count = decoder.table->countUnits(row, bytes.data(), bytes.size());
            // Eight spare units give convert room to write more than countUnits predicted, which
            // would show up as a larger return.
            std::vector<char16_t> full(count + 8, u'#');
            ASSERT_EQ(decoder.table->convert(row, bytes.data(), bytes.size(), full.data(), full.size()), count)
                << decoder.codePage << " " << ::testing::PrintToString(bytes);
            auto decoded = decoder.table->decode(row, bytes.data(), bytes.size());
            // decode must produce exactly what convert wrote into the roomy buffer.
            ASSERT_TRUE(std::equal(decoded.begin(), decoded.end(), full.begin(), full.begin() + count));
            ASSERT_EQ(decoded.size(), count);
            // With count 1 the shorter buffer would be empty, so only counts above 1 check that a
            // buffer one unit short is filled completely with a prefix of the full text.
            if (count > 1) {
                std::vector<char16_t> shorter(count - 1);
                ASSERT_EQ(decoder.table->convert(row, bytes.data(), bytes.size(), shorter.data(), shorter.size()),
                    count - 1);
                ASSERT_TRUE(std::equal(shorter.begin(), shorter.end(), full.begin()));
            }
        }
    }
}

TEST(CodePageTable, PlatformConvertersDecodeParagraphsOfEveryCodePage)
{
    const auto& table = codePageTable();
    const std::pair<std::uint32_t, std::string_view> samples[] = {
        { 1251, "\xCF\xF0\xE8\xE2\xE5\xF2"sv },
        { 20866, "\xF0\xD2\xC9\xD7\xC5\xD4"sv },
        { 37, "\xC8\x85\x93\x93\x96"sv },
        { 932, "\x93\xfa\x96\x7b"sv },
        { 65001, "\xF0\x9F\x98\x80!"sv }, // ICU keeps the surrogate pair
        { 65000, "+BB8EQAQ4BDIENQRC-"sv },
    };
    // The expected texts are in the same order as samples.
    const std::u16string expected[] = { u"Привет", u"Привет", u"Hello", u"日本", u"\U0001F600!", u"Привет" };
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        int32_t row = table.indexOfCodePage(samples[i].first);
        EXPECT_EQ(decodeText(table, row, samples[i].second), expected[i]) << samples[i].first;
    }
    // A long paragraph goes through whole.
    std::string paragraph;
    // 1000 copies of a 7-byte word give 7000 bytes, and a single-byte code page yields one unit
    // per byte, so the sizes must match.
    for (int i = 0; i < 1000; ++i)
        paragraph += "\xCF\xF0\xE8\xE2\xE5\xF2 ";
    auto text = decodeText(table, table.indexOfCodePage(1251), paragraph);
    ASSERT_EQ(text.size(), paragraph.size());
    // The last seven units show the end of the paragraph came through intact.
    EXPECT_EQ(text.substr(text.size() - 7), u"Привет ");
}

TEST(CodePageTable, OwnUtf16DecodersReadEitherByteOrder)
{
    const auto& table = codePageTable();
    const int32_t le = table.indexOfCodePage(1200);
    const int32_t be = table.indexOfCodePage(1201);
    const struct {
        int32_t row;
        std::string_view bytes;
        std::u16string text;
    } cases[] = {
        { le, "\x1F\x04\x40\x04\x38\x04 \0!\0"sv, u"При !" },
        { be, "\x04\x1F\x04\x40\x04\x38\0 \0!"sv, u"При !" },
        // A surrogate pair stays a pair; an odd last byte is half a unit.
        { le, "\x3D\xD8\x00\xDE"sv, u"\U0001F600" },
        { be, "\xD8\x3D\xDE\x00"sv, u"\U0001F600" },
        { le, "a\0b"sv, u"a" },
        { le, "x"sv, u"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decodeText(table, c.row, c.bytes), c.text);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // countUnits agrees with decode, including dropping an odd last byte.
        EXPECT_EQ(table.countUnits(c.row, bytes, c.bytes.size()), c.text.size());
        char16_t out[8];
        // With a one-unit buffer convert returns at most 1, even for the surrogate pair, so a pair
        // can be split at the buffer's end.
        EXPECT_EQ(table.convert(c.row, bytes, c.bytes.size(), out, 1), std::min<std::size_t>(c.text.size(), 1));
    }
}

TEST(CodePageTable, Code866KeepsTheControlBytesOfDosTexts)
{
    // ICU's IBM table would give U+001C for the end-of-file byte 0x1A; the
    // usual mapping, iconv's and the system's, keeps all three.
    auto builtInsOnly = CodePageTable::build([](std::uint32_t) { return false; });
    // Both the shared table and the built-ins-only table must use the built-in table for 866.
    for (const CodePageTable* table : { &codePageTable(), static_cast<const CodePageTable*>(builtInsOnly.get()) }) {
        const int32_t row = table->indexOfCodePage(866);
        EXPECT_EQ(table->row(row)->decoder, Kind::Table);
        EXPECT_EQ(decodeText(*table, row, "\x1A\x1C\x7F\x8F\xE0\xA8"sv), u"\x1A\x1C\x7F\u041F\u0440\u0438");
    }
}

// incompleteTail counts the trailing bytes that begin a character the input does not finish, so a
// reader can keep them for the next block.
TEST(CodePageTable, CutsOnlyBetweenCharacters)
{
    const auto& table = codePageTable();
    const struct {
        std::uint32_t codePage;
        std::string_view bytes;
        std::size_t tail;
    } cases[] = {
        { 65001, "ab"sv, 0 },
        { 65001, "a\xD0"sv, 1 },
        { 65001, "a\xD0\x9F"sv, 0 },
        { 65001, "\xE2\x80"sv, 2 },
        { 65001, "\xE2\x80\x94"sv, 0 },
        { 65001, "\xF0\x9F\x98"sv, 3 },
        { 65001, "\xF0\x9F\x98\x80"sv, 0 },
        { 65001, "a\x80\x80"sv, 0 }, // stray continuation bytes are no character to keep whole
        { 1251, "a\xD0"sv, 0 },
        { 866, "a\xD0"sv, 0 },
        { 932, "a\x93"sv, 1 }, // a Shift-JIS lead byte
        { 932, "\x93\xFA\x96\x7B"sv, 0 },
        { 936, "a\xC4\xE3\xC4"sv, 1 },
        { 1200, "a\0b"sv, 1 },
        { 1200, "a\0\x3D\xD8"sv, 2 }, // a leading surrogate without its partner
        { 1200, "a\0\x3D\xD8\x00"sv, 3 },
        { 1201, "\0a\xD8\x3D"sv, 2 },
        { 1201, "\xD8\x3D\xDE\x00"sv, 0 },
    };
    for (const auto& c : cases) {
        const int32_t row = table.indexOfCodePage(c.codePage);
        ASSERT_GE(row, 0) << c.codePage;
        EXPECT_EQ(table.incompleteTail(row, reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.tail)
            << c.codePage << " " << ::testing::PrintToString(std::string(c.bytes));
    }
    // An invalid row has no tail to keep.
    EXPECT_EQ(table.incompleteTail(-1, reinterpret_cast<const unsigned char*>("\xD0"), 1), 0u);
}

// byteOrderMark returns the mark's length only when the mark matches the row's own code page; a
// cut-off mark counts as none.
TEST(CodePageTable, ByteOrderMarksBelongToTheirOwnCodePage)
{
    const auto& table = codePageTable();
    const struct {
        std::uint32_t codePage;
        std::string_view bytes;
        std::size_t mark;
    } cases[] = {
        { 65001, "\xEF\xBB\xBFtext"sv, 3 },
        { 65001, "\xEF\xBB"sv, 0 },
        { 1251, "\xEF\xBB\xBFtext"sv, 0 }, // a reader who chose 1251 sees the bytes
        { 1200, "\xFF\xFE" "a\0"sv, 2 },
        { 1201, "\xFF\xFE" "a\0"sv, 0 },
        { 1201, "\xFE\xFF\0a"sv, 2 },
        { 1252, "\xFF\xFE"sv, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.byteOrderMark(table.indexOfCodePage(c.codePage),
                      reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
            c.mark)
            << c.codePage << " " << ::testing::PrintToString(std::string(c.bytes));
    }
}

// iconv's mapping of one code page, byte by byte; nothing where it has none.
std::vector<std::optional<char16_t>> iconvMapping(const char* name, const test::TemporaryFolder& folder)
{
    // Each high byte is followed by a line feed, so bytes iconv omits (-c)
    // leave empty records and the rest stay aligned; the low half is ASCII in
    // all five and goes through in one piece.
    std::string low, high;
    for (int byte = 0; byte < 0x80; ++byte)
        low += static_cast<char>(byte);
    for (int byte = 0x80; byte < 0x100; ++byte) {
        high += static_cast<char>(byte);
        high += '\n';
    }
    test::writeFileBytes(folder / "low", low);
    test::writeFileBytes(folder / "high", high);
    // iconv runs with -c and with errors discarded, so bytes it cannot map vanish from the output
    // instead of stopping it.
    auto run = [&](const char* file) {
        auto result = test::runCommand(std::string("iconv -c -f ") + name + " -t UTF-16LE " + (folder / file).string()
            + " 2>/dev/null");
        // The output is read as 16-bit units; an odd trailing byte is dropped by the division.
        std::u16string units(result.output.size() / 2, u'\0');
        std::memcpy(units.data(), result.output.data(), units.size() * 2);
        return units;
    };
    std::vector<std::optional<char16_t>> mapping(256);
    std::u16string lowUnits = run("low");
    // The low half must come back as exactly 128 units, one per byte; otherwise the empty result
    // fails the caller's size assertion.
    if (lowUnits.size() != 0x80)
        return {};
    for (int byte = 0; byte < 0x80; ++byte)
        mapping[byte] = lowUnits[byte];
    std::u16string highUnits = run("high");
    int byte = 0x80;
    std::size_t start = 0;
    // Each record ends at a line feed: one unit before it is that byte's mapping, none means iconv
    // had no mapping (for example 0x81 in 1252), and anything longer makes the whole mapping
    // unusable.
    for (std::size_t i = 0; i < highUnits.size() && byte < 0x100; ++i) {
        if (highUnits[i] != u'\n')
            continue;
        if (i == start + 1)
            mapping[byte] = highUnits[start];
        else if (i != start)
            return {};
        ++byte;
        start = i + 1;
    }
    // All 128 high bytes must have a record, or the mapping is discarded.
    if (byte != 0x100)
        return {};
    return mapping;
}

TEST(CodePageTable, BuiltInTablesAgreeWithIconv)
{
    if (!test::haveProgram("iconv"))
        GTEST_SKIP() << "iconv is not installed; skipping";
    // Built-ins only, so each code page below decodes through its own table.
    auto table = CodePageTable::build([](std::uint32_t) { return false; });
    const std::pair<std::uint32_t, const char*> names[] = {
        { 1251, "CP1251" }, { 20866, "KOI8-R" }, { 866, "CP866" }, { 28595, "ISO-8859-5" }, { 1252, "CP1252" },
    };
    test::TemporaryFolder folder;
    for (const auto& [codePage, name] : names) {
        SCOPED_TRACE(name);
        auto mapping = iconvMapping(name, folder);
        ASSERT_EQ(mapping.size(), 256u) << "iconv output could not be read";
        const int32_t row = table->indexOfCodePage(codePage);
        std::string all;
        for (int byte = 0; byte < 0x100; ++byte)
            all += static_cast<char>(byte);
        std::u16string decoded = decodeText(*table, row, all);
        // A single-byte table gives exactly one unit for each of the 256 bytes, which keeps
        // decoded aligned with mapping.
        ASSERT_EQ(decoded.size(), 256u);
        int undefined = 0;
        for (int byte = 0; byte < 0x100; ++byte) {
            if (mapping[byte])
                EXPECT_EQ(int(decoded[byte]), int(*mapping[byte])) << "byte " << byte;
            else {
                // Bytes iconv cannot map must decode to U+00A0.
                EXPECT_EQ(decoded[byte], u'\u00A0') << "byte " << byte;
                ++undefined;
            }
        }
        // The expected counts of such bytes are 5 for 1252, 1 for 1251 and none for the others,
        // matching the U+00A0 cases in the test of the built-ins.
        EXPECT_EQ(undefined, codePage == 1252 ? 5 : codePage == 1251 ? 1 : 0);
    }
}

}
}
