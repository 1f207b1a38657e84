/*
 * Checks BookPreview, which opens a prefix of a big book so its first paragraphs can be shown
 * before the whole book is loaded, and hands the result over as a Book through takeBook. The tests
 * require that a preview writes nothing to the settings database. A preview is made only for a big
 * book that opens at its start and has no saved index. Every paragraph a preview holds, except its
 * last, must match the whole book's as compared through shown(); numberedText builds the plain
 * books, and databaseBytes takes a raw snapshot of the settings store.
 */
#include "reading/BookPreview.h"

#include "encodings/Utf.h"
#include "platform/SqliteSettingsStore.h"
#include "reading/Book.h"
#include "reading/IndexCache.h"
#include "document/StyleTable.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using namespace std::chrono_literals;

// Small enough for small fixtures; the prefix still covers detection.
constexpr PreviewLimits SmallLimits { 64 * 1024, 96 * 1024 };

// A plain text of `count` numbered paragraphs, about 80 bytes each.
std::string numberedText(int count)
{
    // Each paragraph is 67 to 70 bytes: 500 of them make about 34 KB, under both SmallLimits
    // values, and 4000 make about 279 KB, over both.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "Paragraph " + std::to_string(i) + " of a book long enough to be shown before it is loaded.\n";
    return text;
}

// One paragraph as layout gets it: text, attributes, indents and flags.
std::string shown(Book& book, std::int32_t index)
{
    Paragraph paragraph;
    book.getParagraph(paragraph, 0, index);
    // Start offset, flags and the three indents come first, then the text and every attribute, so
    // two equal strings mean layout sees the same paragraph at the same place.
    std::string line = std::to_string(book.paragraphStart(0, index)) + " " + std::to_string(paragraph.flags) + " "
        + std::to_string(paragraph.leftIndent) + "/" + std::to_string(paragraph.rightIndent) + "/"
        + std::to_string(paragraph.firstLineIndent) + " ";
    line += utf16ToUtf8(std::u16string_view(paragraph.text.data(), static_cast<std::size_t>(paragraph.length)));
    for (std::size_t c = 0; c < paragraph.attributes.size(); ++c)
        line += " " + std::to_string(paragraph.attributes[c]);
    return line;
}

std::vector<std::vector<unsigned char>> databaseBytes(const std::filesystem::path& folder)
{
    std::vector<std::vector<unsigned char>> bytes;
    for (const char* name : { "settings.sqlite", "settings.sqlite-wal" }) {
        const auto path = folder / name;
        // A missing file counts as empty, so a file that appears later shows up as a change; the
        // write-ahead log is included because SQLite may keep new writes there rather than in the
        // main file.
        bytes.push_back(std::filesystem::exists(path) ? test::readFileBytes(path) : std::vector<unsigned char> {});
    }
    return bytes;
}

TEST(BookPreviewTest, LeavesTheSettingsDatabaseAsItWas)
{
    test::TemporaryFolder folder;
    const auto book = folder / "big.txt";
    const auto other = folder / "other.txt";
    test::writeFileBytes(book, numberedText(4000));
    test::writeFileBytes(other, "Another book, read before.\n");

    SqliteSettingsStore store(folder / "settings.sqlite", "Software\\Zelbo\\test");
    CollectingErrorReporter reporter;
    StyleTable styles;
    loadStyleTable(styles, store);
    DocumentContext context { { store, reporter, test::TestBlockSize }, styles, nullptr };
    // Opening another book first puts a record in the store and the recent list, so the comparison
    // is made against a database already in use.
    ASSERT_TRUE(Book::open(context, other.string()));
    const RecentFiles before = FileState::recentFiles(10, store);
    const auto bytes = databaseBytes(folder.path());

    {
        // Inside this block the preview's book saves a position and adds a bookmark; the book is
        // dropped when the block ends, and neither change may reach the database or the recent
        // list.
        auto preview = BookPreview::open(context, book.string(), nullptr, SmallLimits);
        ASSERT_TRUE(preview);
        auto shownBook = preview->takeBook();
        EXPECT_GT(shownBook->paragraphCount(0), 10);
        shownBook->savePosition({ 5, 3, 0 });
        shownBook->fileState().addEntry(0, 1, 0, u"mark", { 2, 0, 0 }, ContentsFlag::Bookmark, -1);
    }

    // Byte-for-byte equal files prove that nothing was written, not just that the same values read
    // back.
    EXPECT_EQ(databaseBytes(folder.path()), bytes);
    EXPECT_EQ(FileState::recentFiles(10, store).paths, before.paths);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST(BookPreviewTest, OnlyABigBookOpeningAtItsStartWithoutASavedIndexGetsOne)
{
    test::TemporaryFolder folder;
    const auto big = folder / "big.txt";
    const auto small = folder / "small.txt";
    const auto read = folder / "read.txt";
    const auto cached = folder / "cached.txt";
    const auto atStart = folder / "at start.txt";
    test::writeFileBytes(big, numberedText(4000));
    test::writeFileBytes(small, numberedText(500));
    test::writeFileBytes(read, numberedText(4000));
    test::writeFileBytes(cached, numberedText(4000));
    test::writeFileBytes(atStart, numberedText(4000));

    test::DocumentTestContext books;
    IndexCache cache(folder / "cache", IndexCache::Limits { 64ull << 20, 0ms });
    // A position saved at paragraph 40 makes read.txt open away from its start, while one saved at
    // 0 still counts as the start; each book is closed at the end of its statement.
    Book::open(books.context, read.string())->savePosition({ 40, 0, 0 });
    Book::open(books.context, atStart.string())->savePosition({ 0, 0, 0 });
    // Opening through the cache saves an index for cached.txt.
    ASSERT_TRUE(Book::open(books.context, cached.string(), {}, &cache));

    // Only big.txt and at start.txt qualify: small.txt is too small, read.txt opens mid-book,
    // cached.txt has an index, and the last two cannot be opened.
    const struct {
        std::filesystem::path path;
        bool previewed;
    } cases[] = {
        { big, true },
        { small, false },
        { read, false },
        { atStart, true },
        { cached, false },
        { folder / "missing.txt", false },
        { std::filesystem::path(std::string(FileState::EmptyBookName)), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(BookPreview::open(books.context, c.path.string(), &cache, SmallLimits) != nullptr, c.previewed);
    }
    EXPECT_TRUE(books.messages().empty());
}

TEST(BookPreviewTest, ACutFictionBookIsShownUpToTheCutWithoutAMessage)
{
    std::string book = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook><body><section>";
    for (int i = 0; i < 3000; ++i)
        book += "<p>Paragraph " + std::to_string(i) + " of a long <emphasis>book</emphasis> in sections.</p>\n";
    book += "</section></body></FictionBook>\n";
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "big.fb2", book);

    test::DocumentTestContext books;
    auto preview = BookPreview::open(books.context, (folder / "big.fb2").string(), nullptr, SmallLimits);
    ASSERT_TRUE(preview);
    auto cut = preview->takeBook();
    auto whole = Book::open(books.context, (folder / "big.fb2").string());
    ASSERT_TRUE(whole);
    // Neither the cut load nor the whole one reported anything.
    EXPECT_TRUE(books.messages().empty());
    const std::int32_t count = cut->paragraphCount(0);
    ASSERT_GT(count, 100);
    // The cut holds more than 100 paragraphs but fewer than the whole book.
    ASSERT_LT(count, whole->paragraphCount(0));
    // The last paragraph is left out because the cut may end inside it.
    for (std::int32_t i = 0; i + 1 < count; ++i)
        ASSERT_EQ(shown(*cut, i), shown(*whole, i)) << "paragraph " << i;
}

// The paragraphs a preview holds (all but the one its cut may end in) are
// the whole book's, with the same numbers.
TEST(BookPreviewTest, PreviewParagraphsAreTheWholeBooksOnCorpusBooks)
{
    const char* books[] = {
        "fb2/tolstoy_voina_i_mir_kniga1.fb2",
        "fb2/fb2document_Test_1_en.fb2",
        "zip/tolstoy_voina_i_mir_kniga1.fb2.zip",
        "txt/ru/pushkin_kapitanskaya_dochka.utf8.txt",
        "txt/ru/dostoevsky_idiot.cp1251.crlf.txt",
        "txt/ru/gogol_viy.cp866.crlf.txt",
        "txt/ru/gogol_viy.utf16le-bom.txt",
    };
    // Books missing here are left out, and with none present the test is skipped.
    const std::vector<test::CorpusBook> present = test::corpusBooksHere(books);
    if (present.empty())
        GTEST_SKIP() << "the corpus is not here; skipping";
    for (const auto& [relative, name] : present) {
        SCOPED_TRACE(relative);
        test::DocumentTestContext context;
        auto preview = BookPreview::open(context.context, name, nullptr, PreviewLimits { 0, 128 * 1024 });
        ASSERT_TRUE(preview);
        auto cut = preview->takeBook();
        auto whole = Book::open(context.context, name);
        ASSERT_TRUE(whole);
        // The prefix must lead to the same detected format and encoding as the whole file, across
        // FictionBook, zip, and text in several encodings.
        EXPECT_EQ(cut->document().format(), whole->document().format());
        EXPECT_EQ(cut->document().encoding(), whole->document().encoding());
        const std::int32_t count = cut->paragraphCount(0);
        ASSERT_GT(count, 1);
        // A cut may hold as many paragraphs as the whole book, never more.
        ASSERT_LE(count, whole->paragraphCount(0));
        for (std::int32_t i = 0; i + 1 < count; ++i)
            ASSERT_EQ(shown(*cut, i), shown(*whole, i)) << "paragraph " << i;
    }
}

}
}
