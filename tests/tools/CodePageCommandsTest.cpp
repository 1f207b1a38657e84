/*
 * Runs the code page subcommands of the built zelbo program and checks what they print: codepages
 * lists the catalogue, detect names the code page chosen for a file, and decode writes a file's
 * text as UTF-8. Each test compares the output against codePageTable() or fixed bytes, so the tool
 * and the table must agree. Error cases read only standard error and require a nonzero status.
 */
#include "encodings/CodePageTable.h"
#include "tests/support/TestSupport.h"

#include <unicode/uvernum.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zelbo {
namespace {

std::string quoted(const std::filesystem::path& path)
{
    // Single quotes keep a path with spaces as one shell word.
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// Runs `zelbo ARGUMENTS`, with stdout as the output, or stderr when asked.
test::CommandResult zelbo(const std::string& arguments, bool errorOutput = false)
{
    auto program = test::builtProgram("zelbo");
    // In "2>&1 >/dev/null" stderr is pointed at the pipe before stdout is discarded, so only
    // stderr is captured; otherwise stderr is dropped and only stdout is read.
    return test::runCommand(quoted(program) + " " + arguments + (errorOutput ? " 2>&1 >/dev/null" : " 2>/dev/null"));
}

std::vector<std::vector<std::string>> tabSeparatedLines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Each tab ends a field and the rest of the line is the last one, so "a\t\tb" gives "a",
        // "" and "b", and a line with no tab gives one field.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        lines.push_back(std::move(fields));
    }
    return lines;
}

TEST(CodePageCommands, CodepagesListsEveryRowInOrder)
{
    auto result = zelbo("codepages");
    ASSERT_EQ(result.status, 0);
    auto lines = tabSeparatedLines(result.output);
    const auto& table = codePageTable();
    // Exactly one line per catalogue row, in the table's own order.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(table.rowCount()));
#if U_ICU_VERSION_MAJOR_NUM == 72
    // With ICU 72 the row count is pinned at 50.
    EXPECT_EQ(lines.size(), 50u);
#endif
    // The catalogue's rows in code page order, then the UTF-16 rows.
    const std::size_t appended = 2;
    ASSERT_GT(lines.size(), appended);
    std::vector<std::string> codePages;
    // The start is below every code page, so the first row passes and each later catalogue row
    // must exceed the one before.
    long previous = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& fields = lines[i];
        ASSERT_EQ(fields.size(), 6u) << i;
        const auto* row = table.row(static_cast<int32_t>(i));
        EXPECT_EQ(fields[0], std::to_string(i));
        // The two appended UTF-16 rows are left out of the increasing check, as they follow the
        // catalogue.
        if (i < lines.size() - appended) {
            EXPECT_GT(std::stol(fields[1]), previous);
            previous = std::stol(fields[1]);
        }
        EXPECT_EQ(fields[1], std::to_string(row->codePage));
        EXPECT_EQ(fields[2], row->name);
        EXPECT_EQ(fields[3], row->alias1.value_or(""));
        EXPECT_EQ(fields[4], row->alias2.value_or(""));
        // Only 866 prints "table"; the UTF-16 rows print their byte order, and all the rest print
        // "platform".
        const char* kind = row->codePage == 866 ? "table" : row->codePage == 1200 ? "utf16le"
            : row->codePage == 1201                                               ? "utf16be"
                                                                                  : "platform";
        EXPECT_EQ(fields[5], kind);
        codePages.push_back(fields[1]);
    }
    EXPECT_EQ(lines[lines.size() - 2], (std::vector<std::string> { std::to_string(lines.size() - 2), "1200", "UTF-16LE", "", "", "utf16le" }));
    EXPECT_EQ(lines[lines.size() - 1], (std::vector<std::string> { std::to_string(lines.size() - 1), "1201", "UTF-16BE", "", "", "utf16be" }));
    // Each of these code pages must have a row, whatever the ICU version.
    for (const char* wanted : { "1251", "20866", "866", "28595", "1252", "65001" })
        EXPECT_NE(std::find(codePages.begin(), codePages.end(), wanted), codePages.end()) << wanted;
    // Row 1252 in full, with both aliases filled in.
    EXPECT_EQ(lines[static_cast<std::size_t>(table.indexOfCodePage(1252))],
        (std::vector<std::string> { std::to_string(table.indexOfCodePage(1252)), "1252", "ANSI - Latin I",
            "windows-1252", "ISO-8859-1", "platform" }));
}

TEST(CodePageCommands, DetectPrintsTheChosenRow)
{
    test::TemporaryFolder folder;
    const std::pair<std::string, std::string> files[] = {
        // "Мороз и солнце; день чудесный!" in KOI8-R
        { "\xED\xCF\xD2\xCF\xDA \xC9 \xD3\xCF\xCC\xCE\xC3\xC5; \xC4\xC5\xCE\xD8 \xDE\xD5\xC4\xC5\xD3\xCE\xD9\xCA!",
            "20866\tRussian - KOI8\n" },
        { "\xEF\xBB\xBF" "abc", "65001\tUTF-8\n" },
        { std::string("\xFF\xFE" "a\0b\0", 6), "1200\tUTF-16LE\n" },
        // Past a long ASCII header, the first bytes that are not ASCII decide.
        { std::string(3000, '#') + "\n\xE2\x80\x9CWell, Prince\xE2\x80\x9D", "65001\tUTF-8\n" },
        { "Plain English words.", "1252\tANSI - Latin I\n" },
        { "", "1252\tANSI - Latin I\n" },
    };
    for (const auto& [bytes, expected] : files) {
        // The same file is rewritten for each case.
        test::writeFileBytes(folder / "book.txt", bytes);
        auto result = zelbo("detect " + quoted(folder / "book.txt"));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, expected);
    }
}

TEST(CodePageCommands, DecodeWritesUtf8)
{
    test::TemporaryFolder folder;
    // Two-byte letters straddle every 4096-byte boundary, and so the stream's
    // block boundaries, thanks to the one-byte offset.
    std::string utf8 = "x";
    while (utf8.size() < 70000)
        utf8 += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80 ";
    const std::pair<std::string, std::string> cases[] = {
        { "1251", "\xCF\xF0\xE8\xE2\xE5\xF2, caf\xE9?" },
        { "1252", "caf\xE9 \x80" },
        { "65001", utf8 },
    };
    const std::string expected[] = { "Привет, cafй?", "café €", utf8 };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        test::writeFileBytes(folder / "book.txt", cases[i].second);
        auto result = zelbo("decode --codepage " + cases[i].first + " " + quoted(folder / "book.txt"));
        EXPECT_EQ(result.status, 0);
        // EXPECT_TRUE on == reports only the code page on a mismatch instead of printing both
        // texts, one of them over 70000 bytes.
        EXPECT_TRUE(result.output == expected[i]) << cases[i].first;
    }
}

TEST(CodePageCommands, DecodeTurnsEveryCorpusEncodingIntoTheSameText)
{
    ZELBO_CORPUS_FILE(reference, "txt/ru/pushkin_kapitanskaya_dochka.utf8.txt");
    auto bytes = test::readFileBytes(reference);
    std::string expected(bytes.begin(), bytes.end());
    // The single-byte copies have its one "ê" as "e": none of them has the letter.
    const std::size_t accented = expected.find("ê");
    ASSERT_NE(accented, std::string::npos);
    std::string plain = expected.substr(0, accented);
    plain += 'e';
    // Appending from past the ê's UTF-8 bytes, two here, keeps the rest of the text as it was.
    plain.append(expected, accented + std::string_view("ê").size());
    expected = std::move(plain);
    const std::pair<const char*, const char*> books[] = {
        { "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt", "1251" },
        { "txt/ru/pushkin_kapitanskaya_dochka.koi8r.txt", "20866" },
        { "txt/ru/pushkin_kapitanskaya_dochka.cp866.txt", "866" },
        { "txt/ru/pushkin_kapitanskaya_dochka.iso8859-5.txt", "28595" },
    };
    for (const auto& [relative, codePage] : books) {
        // ZELBO_CORPUS_FILE skips the whole test at the first copy that is absent, so later copies
        // go unchecked.
        ZELBO_CORPUS_FILE(path, relative);
        auto result = zelbo(std::string("decode --codepage ") + codePage + " " + quoted(path));
        EXPECT_EQ(result.status, 0) << relative;
        EXPECT_TRUE(result.output == expected) << relative << " differs";
    }
}

TEST(CodePageCommands, ReportsBadArgumentsAndMissingFiles)
{
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "book.txt", "text");
    const std::string book = quoted(folder / "book.txt");
    // Missing files report "File not found", 1202 has no row, and each subcommand rejects missing,
    // extra or unknown arguments.
    const std::pair<std::string, std::string> cases[] = {
        { "decode --codepage 1251 " + quoted(folder / "missing.txt"), "File not found" },
        { "detect " + quoted(folder / "missing.txt"), "File not found" },
        { "decode --codepage 1202 " + book, "unknown code page 1202" },
        { "decode --codepage -5 " + book, "unknown code page -5" },
        { "decode --codepage cp1251 " + book, "needs an integer" },
        { "decode " + book, "--codepage" },
        { "decode --codepage 1251", "a file is needed" },
        { "detect", "a file is needed" },
        { "detect " + book + " " + book, "only one file" },
        { "detect --fast " + book, "unknown option --fast" },
        { "codepages " + book, "no arguments" },
    };
    // Only a nonzero status and the message in stderr are required, not an exact code or text.
    for (const auto& [arguments, message] : cases) {
        auto result = zelbo(arguments, true);
        EXPECT_NE(result.status, 0) << arguments;
        EXPECT_NE(result.output.find(message), std::string::npos) << arguments << ": " << result.output;
    }
}

}
}
