// FictionBook books of the shared corpus, opened as the reader opens them and
// compared with a reference extraction written apart from the loader
// (tests/tools/fb2_reference.py, over Python's own XML parser).

#include "document/DocumentFormat.h"
#include "sources/ByteStream.h"
#include "sources/SourceOpener.h"
#include "document/XmlDocument.h"
#include "platform/ErrorReporter.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using ::testing::MatchesRegex;

// Wraps a path in single quotes for the shell.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// The reference extractor lives in the source tree and is run with python3.
std::filesystem::path referenceScript()
{
    return test::sourceFile("tests/tools/fb2_reference.py");
}

std::filesystem::path zelboProgram()
{
    return test::builtProgram("zelbo");
}

// Splits on '\n'; a final newline adds no empty last line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The books of the corpus folder and its folder of small unit books.
std::vector<std::filesystem::path> fictionBooks(const std::filesystem::path& folder)
{
    // Only these two folders are listed, without recursing into them. Sorting makes the books come
    // in the same order on every run.
    std::vector<std::filesystem::path> books;
    for (const auto& sub : { folder, folder / "fbreaderj_unit_cp1251" }) {
        for (const auto& entry : std::filesystem::directory_iterator(sub)) {
            if (entry.path().extension() == ".fb2")
                books.push_back(entry.path());
        }
    }
    std::sort(books.begin(), books.end());
    return books;
}

// What zelbo prints of body 0, as the reference prints it: the blank lines
// of empty and picture paragraphs left out.
std::vector<std::string> readerParagraphs(const std::string& output)
{
    // Lines that are empty or only spaces are dropped, since the reference prints nothing for
    // those paragraphs.
    std::vector<std::string> kept;
    for (const std::string& line : lines(output)) {
        if (line.find_first_not_of(' ') != std::string::npos)
            kept.push_back(line);
    }
    return kept;
}

// A book loaded as the reader loads it, without its saved state.
struct OpenedBook {
    // Held through unique_ptr so the context keeps its address when an OpenedBook is moved.
    // Members are destroyed in reverse order: the document first, then the stream, then the
    // context.
    std::unique_ptr<test::DocumentTestContext> context = std::make_unique<test::DocumentTestContext>();
    std::unique_ptr<ByteStream> stream;
    std::unique_ptr<Document> document;
};

OpenedBook openBook(const std::string& path)
{
    // A source that cannot be opened leaves stream and document null, which callers check with
    // ASSERT_TRUE.
    OpenedBook book;
    auto source = openSource(book.context->context, path);
    if (!source)
        return book;
    book.stream = std::make_unique<ByteStream>(std::move(source));
    book.document = loadDocument(book.context->context, nullptr, *book.stream, detectFormat(*book.stream), -1, nullptr);
    return book;
}

class FictionBookCorpusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reference extraction needs python3; without it every test of this fixture is
        // skipped.
        if (!test::haveProgram("python3"))
            GTEST_SKIP() << "python3 is not here; skipping";
    }
};

TEST_F(FictionBookCorpusTest, TextOfTheFirstBodyMatchesTheReference)
{
    ZELBO_CORPUS_FILE(anyBook, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    int compared = 0;
    // Every .fb2 file next to the named corpus book is compared, as well as those in the unit
    // folder beside it.
    for (const auto& book : fictionBooks(anyBook.parent_path())) {
        SCOPED_TRACE(book.filename().string());
        // The reference's stderr is dropped. The reader's is merged, so on a well-formed book any
        // message would show up as a paragraph that differs.
        auto reference = test::runCommand("python3 " + quoted(referenceScript()) + " " + quoted(book) + " 2>/dev/null");
        auto reader = test::runCommand(quoted(zelboProgram()) + " text " + quoted(book) + " 2>&1");
        // A nonzero reference status means Python's parser refused the book, so there is nothing
        // to compare against.
        if (reference.status != 0) {
            // Not well-formed XML with namespaces: books with undeclared
            // prefixes open as they are; broken ones open as a browser reads
            // them, with the parse error as their one message.
            EXPECT_EQ(reader.status, 0) << reader.output;
            if (reader.output.starts_with("Error: ")) {
                // Only the first line is matched, so the paragraphs that follow the message are
                // free.
                EXPECT_THAT(reader.output.substr(0, reader.output.find('\n') + 1),
                    MatchesRegex("Error: XML parse error: .* at line [0-9]+, column [0-9]+; the book was read as a "
                                 "browser would\n"));
            }
            continue;
        }
        ASSERT_EQ(reader.status, 0) << reader.output;
        std::vector<std::string> expected = lines(reference.output);
        std::vector<std::string> actual = readerParagraphs(reader.output);
        EXPECT_EQ(actual.size(), expected.size());
        // Only the first differing paragraph is reported, so that one early shift does not flood
        // the log.
        for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
            if (actual[i] != expected[i]) {
                ADD_FAILURE() << "paragraph " << i << "\n reader:    " << actual[i] << "\n reference: " << expected[i];
                break;
            }
        }
        ++compared;
    }
    // Guards against a corpus folder that yields too few well-formed books for the test to mean
    // anything.
    EXPECT_GE(compared, 9);
}

TEST_F(FictionBookCorpusTest, ContentsListSectionTitlesWithTheirLevels)
{
    for (const char* name : { "fb2/tolstoy_voina_i_mir_kniga1.fb2", "fb2/coolreader_gribov_example.fb2",
             "fb2/fb2cng_Test_ru.fb2", "fb2/twain_tom_sawyer_en.fb2" }) {
        SCOPED_TRACE(name);
        ZELBO_CORPUS_FILE(book, name);
        auto reference = test::runCommand("python3 " + quoted(referenceScript()) + " --contents " + quoted(book));
        auto reader = test::runCommand(quoted(zelboProgram()) + " contents " + quoted(book) + " 2>&1");
        ASSERT_EQ(reference.status, 0);
        ASSERT_EQ(reader.status, 0) << reader.output;
        // level, body, paragraph, offset, title: the paragraph and offset
        // are the reader's own; titles are compared with whitespace folded.
        std::vector<std::string> actual;
        for (const std::string& line : lines(reader.output)) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            // Only the first four tab-separated fields are split off, so a title holding tabs
            // stays whole in the rest of the line.
            for (std::string field; fields.size() < 4 && std::getline(in, field, '\t');)
                fields.push_back(field);
            std::string title;
            std::getline(in, title);
            std::string folded;
            for (char c : title) {
                // Every byte below 33, meaning control characters and the space, becomes one
                // space, and runs shrink to one. "Глава\n  I" folds to "Глава I".
                if (static_cast<unsigned char>(c) < 33) {
                    if (!folded.empty() && folded.back() != ' ')
                        folded += ' ';
                } else {
                    folded += c;
                }
            }
            while (!folded.empty() && folded.back() == ' ')
                folded.pop_back();
            // The paragraph and offset are left out; the reference prints level, body and title
            // only.
            actual.push_back(fields[0] + '\t' + fields[1] + '\t' + folded);
        }
        EXPECT_EQ(actual, lines(reference.output));
    }
}

TEST_F(FictionBookCorpusTest, BrokenBooksReadAsABrowserReadsThem)
{
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        { "fb2/MALFORMED_dostoevsky_prestuplenie_junk_in_tags.fb2", "mismatched tag at line 6, column 3" },
        { "fb2/MALFORMED_fb2document_Test_Invalid_en.fb2", "mismatched tag at line 245, column 15" },
        { "fb2/MALFORMED_fbreader_MiniHelp_ru_undefined_entity.fb2", "undefined entity at line 4, column 32" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZELBO_CORPUS_FILE(book, c.name);
        // The redirections run in order: stderr goes to the captured pipe and then stdout to
        // /dev/null. So only messages are captured.
        auto reader = test::runCommand(quoted(zelboProgram()) + " text " + quoted(book) + " 2>&1 >/dev/null");
        EXPECT_EQ(reader.status, 0);
        // The parse error is the one message.
        EXPECT_EQ(reader.output,
            std::string("Error: XML parse error: ") + c.error + "; the book was read as a browser would\n");
    }

    // A book cut off in the middle shows its first half, the same as the whole book's.
    ZELBO_CORPUS_FILE(whole, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    std::vector<unsigned char> bytes = test::readFileBytes(whole);
    test::TemporaryFolder folder;
    auto cut = folder / "cut.fb2";
    // Keeps the first half of the bytes, leaving the XML unclosed partway through a paragraph.
    test::writeFileBytes(cut, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size() / 2));
    auto messages = test::runCommand(quoted(zelboProgram()) + " text " + quoted(cut) + " 2>&1 >/dev/null");
    EXPECT_EQ(messages.status, 0);
    EXPECT_THAT(messages.output,
        MatchesRegex("Error: XML parse error: .* at line [0-9]+, column [0-9]+; the book was read as a browser would\n"));
    auto half = lines(test::runCommand(quoted(zelboProgram()) + " text " + quoted(cut) + " 2>/dev/null").output);
    auto full = lines(test::runCommand(quoted(zelboProgram()) + " text " + quoted(whole) + " 2>/dev/null").output);
    // The cut book must show more than a third and fewer than all of the whole book's lines.
    ASSERT_GT(half.size(), full.size() / 3);
    ASSERT_LT(half.size(), full.size());
    // All but the paragraph the cut went through read as in the whole book.
    for (std::size_t i = 0; i + 1 < half.size(); ++i)
        ASSERT_EQ(half[i], full[i]) << "paragraph " << i;
}

TEST_F(FictionBookCorpusTest, UndeclaredLinkPrefixesStillMakeLinks)
{
    ZELBO_CORPUS_FILE(footnote, "fb2/fbreaderj_unit_cp1251/footnote.fb2");
    OpenedBook unit = openBook(footnote.string());
    ASSERT_TRUE(unit.document);
    // Links whose prefixes are undeclared must open without any message.
    EXPECT_TRUE(unit.context->messages().empty());
    Paragraph paragraph;
    unit.document->getParagraph(paragraph, 0, 0);
    ASSERT_GE(paragraph.links.size(), 1u);
    // The target is kept as written, with its leading '#'.
    EXPECT_EQ(std::u16string(paragraph.links[0].target), u"#note1");

    ZELBO_CORPUS_FILE(whiteguard, "fb2/fbreaderj_unit_cp1251/whiteguard.fb2");
    OpenedBook book = openBook(whiteguard.string());
    ASSERT_TRUE(book.document);
    EXPECT_TRUE(book.context->messages().empty());
    int notes = 0;
    for (std::int32_t i = 0; i < book.document->paragraphCount(0); ++i) {
        Paragraph p;
        book.document->getParagraph(p, 0, i);
        for (std::size_t k = 0; k < p.links.size(); ++k) {
            std::u16string target(p.links[k].target);
            // Only links within the book, those starting with '#', are checked.
            if (target.empty() || target[0] != u'#')
                continue;
            Position found;
            // lookupWord takes the id without its '#'; each one must resolve to a body after the
            // first, where the notes are.
            ASSERT_TRUE(book.document->lookupWord(std::u16string_view(target).substr(1), found)) << i;
            EXPECT_GE(found.body, 1) << "a note";
            ++notes;
        }
    }
    EXPECT_GE(notes, 15);
}

TEST_F(FictionBookCorpusTest, BooksInsideArchivesOpen)
{
    ZELBO_CORPUS_FILE(archive, "zip/tolstoy_voina_i_mir_kniga1.fb2.zip");
    ZELBO_CORPUS_FILE(plain, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    // A book inside an archive is named by the archive's path, a backslash, and the member name.
    OpenedBook zippedBook = openBook(archive.string() + "\\tolstoy_voina_i_mir_kniga1.fb2");
    OpenedBook unzippedBook = openBook(plain.string());
    ASSERT_TRUE(zippedBook.document);
    ASSERT_TRUE(unzippedBook.document);
    Document* zipped = zippedBook.document.get();
    Document* unzipped = unzippedBook.document.get();
    EXPECT_EQ(zipped->format(), XmlFormat);
    ASSERT_EQ(zipped->bodyCount(), 3);
    for (std::int32_t body = 0; body < 3; ++body) {
        ASSERT_EQ(zipped->paragraphCount(body), unzipped->paragraphCount(body));
        EXPECT_EQ(zipped->bodyName(body), unzipped->bodyName(body));
    }
    // Samples from start to end, the last paragraph included; only a.length characters of each
    // text are compared.
    for (std::int32_t index : { 0, 7, 500, 4000, zipped->paragraphCount(0) - 1 }) {
        Paragraph a, b;
        zipped->getParagraph(a, 0, index);
        unzipped->getParagraph(b, 0, index);
        EXPECT_EQ(std::u16string_view(a.text.data(), static_cast<std::size_t>(a.length)),
            std::u16string_view(b.text.data(), static_cast<std::size_t>(b.length)))
            << index;
    }
    Position note;
    ASSERT_TRUE(zipped->lookupWord(u"n_1", note));
    EXPECT_EQ(note.body, 1);

    auto member = std::filesystem::path(archive.string() + "\\tolstoy_voina_i_mir_kniga1.fb2");
    auto reader = test::runCommand(quoted(zelboProgram()) + " bodies " + quoted(member));
    EXPECT_EQ(reader.status, 0);
    // The bodies command prints the index and the name of each body, one per line, with a tab
    // between them.
    EXPECT_EQ(reader.output, "0\tMain\n1\tnotes\n2\t#Description\n");
}

// A book declaring its code page by another name ICU knows for it opens as
// the book declaring the usual name does.
TEST_F(FictionBookCorpusTest, EncodingsDeclaredByTheirAliasesOpen)
{
    struct Case {
        const char* book;
        const char* declared;
        std::vector<const char*> aliases;
    };
    const Case cases[] = {
        { "fb2/fbreaderj_anna_karenina_cover.cp1251.fb2", "windows-1251",
            { "cp1251", "CP1251", "win-1251", "Win1251", "x-cp1251" } },
        { "fb2/coolreader_gribov_example.fb2", "UTF-8", { "utf8", "UTF8", "unicode-1-1-utf-8" } },
    };
    test::TemporaryFolder folder;
    for (const Case& c : cases) {
        ZELBO_CORPUS_FILE(original, c.book);
        const std::vector<unsigned char> bytes = test::readFileBytes(original);
        const std::string text(bytes.begin(), bytes.end());
        const std::string declaration = std::string("encoding=\"") + c.declared + "\"";
        // A missing declaration gives npos, which also fails the check that it sits within the
        // first 100 bytes.
        const std::size_t at = text.find(declaration);
        ASSERT_LT(at, 100u) << c.book;
        // The output of the original book, its messages included, is what every renamed copy must
        // print.
        const auto expected = test::runCommand(quoted(zelboProgram()) + " text " + quoted(original) + " 2>&1");
        ASSERT_EQ(expected.status, 0) << expected.output;
        for (const char* alias : c.aliases) {
            SCOPED_TRACE(alias);
            std::string renamed = text;
            // Only the declared name changes; the bytes of the book stay the same.
            renamed.replace(at, declaration.size(), std::string("encoding=\"") + alias + "\"");
            const auto copy = folder / "renamed.fb2";
            // Each alias overwrites the same copy, which is read before the next alias is written.
            test::writeFileBytes(copy, renamed);
            const auto opened = test::runCommand(quoted(zelboProgram()) + " text " + quoted(copy) + " 2>&1");
            EXPECT_EQ(opened.status, 0);
            EXPECT_EQ(opened.output, expected.output);
        }
    }
}

}
}
