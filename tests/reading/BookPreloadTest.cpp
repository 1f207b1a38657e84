#include "reading/BookPreload.h"

#include "reading/Book.h"
#include "reading/IndexCache.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/EverythingShown.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t Small = 1u << 20;

// A FictionBook with sections (contents entries), a note and links to it, a
// picture, and text in Cyrillic.
std::string fictionBook(int sections)
{
    std::string book = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\"><body>";
    for (int i = 0; i < sections; ++i) {
        book += "<section><title><p>Глава " + std::to_string(i) + "</p></title>"
            + "<p>Текст главы со <emphasis>словом</emphasis> и сноской<a l:href=\"#n" + std::to_string(i)
            + "\" type=\"note\">" + std::to_string(i) + "</a>.</p><image l:href=\"#pic\"/></section>";
    }
    book += "</body><body name=\"notes\">";
    for (int i = 0; i < sections; ++i)
        book += "<section id=\"n" + std::to_string(i) + "\"><p>Сноска " + std::to_string(i) + "</p></section>";
    book += "</body><binary id=\"pic\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>\n";
    return book;
}

// A Palm database of the given type and creator, with one record.
std::string palmDatabase(std::string_view type, std::string_view creator)
{
    std::string bytes(78 + 8 + 2, '\0');
    bytes.replace(0, 4, "Book");
    bytes.replace(60, 4, type);
    bytes.replace(64, 4, creator);
    bytes[77] = 1;
    bytes[78 + 3] = static_cast<char>(bytes.size());
    return bytes + "\x01\x02\x03\x04 record bytes";
}

class BookPreloadTest : public ::testing::Test {
protected:
    std::string book(std::string_view name, std::string_view bytes)
    {
        auto path = m_folder / name;
        test::writeFileBytes(path, bytes);
        return path.string();
    }

    // What an opening shows after a preload of the book was started, next to
    // what it shows without one; each with a context of its own, as a new
    // session of the reader has.
    void expectPreloadShowsTheBook(const std::string& path, IndexCache* cache)
    {
        test::DocumentTestContext plain;
        auto fresh = Book::open(plain.context, path);
        ASSERT_TRUE(fresh);

        test::DocumentTestContext preloading;
        auto preload = BookPreload::start(preloading.settings, test::TestBlockSize, path, Small);
        ASSERT_TRUE(preload);
        auto preloaded = Book::open(preloading.context, path, {}, cache, std::move(preload));
        ASSERT_TRUE(preloaded);
        EXPECT_EQ(test::everythingShown(*preloaded), test::everythingShown(*fresh));
        EXPECT_EQ(preloaded->formatChoice(), fresh->formatChoice());
        EXPECT_EQ(preloaded->encodingChoice(), fresh->encodingChoice());
        EXPECT_TRUE(preloading.messages().empty());

        // What the preload itself loaded, before any opening: the same
        // paragraphs, and the same contents entries to hand over.
        auto again = BookPreload::start(preloading.settings, test::TestBlockSize, path, Small);
        ASSERT_TRUE(again);
        std::optional<BookPreload::Loaded> loaded = again->take(preloading.context, path, -1, -1);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->contents.size(), fresh->fileState().entries().size());
        auto taken = Book::forDocument(preloading.context, std::move(loaded->document), path);
        std::vector<std::string> expected = test::everythingShown(*fresh);
        std::erase_if(expected, [](const std::string& line) { return line.starts_with("contents "); });
        EXPECT_EQ(test::everythingShown(*taken), expected);
    }

    test::TemporaryFolder m_folder;
};

// Taken whole, the preload's document shows what a load shows: every
// paragraph, link and target, the contents entries and the pictures; the
// index cache keeps it as it keeps a load, and gives it back the same.
TEST_F(BookPreloadTest, TheOpeningShowsWhatALoadShows)
{
    const std::string books[] = {
        book("book.fb2", fictionBook(40)),
        book("utf8.txt", "Первая строка.\n\n    Вторая, с отступом.\nТретья.\n"),
        book("cp1251.txt", "\xcf\xe5\xf0\xe2\xe0\xff \xf1\xf2\xf0\xee\xea\xe0.\r\n\xc2\xf2\xee\xf0\xe0\xff.\r\n"),
    };
    for (const std::string& path : books) {
        SCOPED_TRACE(path);
        expectPreloadShowsTheBook(path, nullptr);
    }

    IndexCache cache(m_folder / "cache", IndexCache::Limits { 64ull << 20, 0ms });
    expectPreloadShowsTheBook(books[0], &cache);
    test::DocumentTestContext later;
    auto cached = Book::open(later.context, books[0], {}, &cache);
    ASSERT_TRUE(cached);
    auto key = cache.keyFor(books[0], later.context, -1, -1);
    ASSERT_TRUE(key);
    EXPECT_TRUE(cache.holds(*key));
    test::DocumentTestContext plain;
    EXPECT_EQ(test::everythingShown(*cached), test::everythingShown(*Book::open(plain.context, books[0])));
}

// Only a small plain file is preloaded: the rest has sources that keep the
// context, a first-page preview or nothing to load.
TEST_F(BookPreloadTest, OnlySmallPlainFilesArePreloaded)
{
    const std::string text = book("book.txt", "A small book.\n");
    const std::string big = book("big.txt", std::string(Small, 'x'));
    const std::string doc = book("book.pdb", palmDatabase("TEXt", "REAd"));
    const std::string mobi = book("book.prc", palmDatabase("BOOK", "MOBI"));
    std::filesystem::create_directories(m_folder / "folder");
    const struct {
        std::string path;
        bool preloaded;
    } cases[] = {
        { text, true },
        { big, false },
        { doc, false },
        { mobi, false },
        { text + "\\member.txt", false },
        { (m_folder / "missing.txt").string(), false },
        { (m_folder / "folder").string(), false },
        { std::string(FileState::EmptyBookName), false },
        { "", false },
    };
    test::DocumentTestContext books;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto preload = BookPreload::start(books.settings, test::TestBlockSize, c.path, Small);
        EXPECT_EQ(preload && preload->take(books.context, c.path, -1, -1), c.preloaded);
        EXPECT_TRUE(!preload || preload->ended());
    }
    EXPECT_TRUE(books.messages().empty());
}

// A preload is taken by an opening of the very load it made: not by another
// book or other choices, not after the styles or the file changed, and once.
TEST_F(BookPreloadTest, WhatIsNotTheSameLoadIsNotTaken)
{
    const std::string path = book("book.fb2", fictionBook(3));
    const std::string other = book("other.fb2", fictionBook(3));
    test::DocumentTestContext books;

    enum Change { None, OtherPath, OtherFormat, OtherEncoding, OtherStyles, Touched, Rewritten, TakenTwice };
    for (Change change : { None, OtherPath, OtherFormat, OtherEncoding, OtherStyles, Touched, Rewritten, TakenTwice }) {
        SCOPED_TRACE(change);
        test::writeFileBytes(path, fictionBook(3));
        books.reloadStyles();
        auto preload = BookPreload::start(books.settings, test::TestBlockSize, path, Small);
        ASSERT_TRUE(preload);
        std::string taken = path;
        std::int32_t format = -1;
        std::int32_t encoding = -1;
        switch (change) {
        case None:
            break;
        case OtherPath:
            taken = other;
            break;
        case OtherFormat:
            format = 0;
            break;
        case OtherEncoding:
            encoding = 0;
            break;
        case OtherStyles:
            books.styles.row(1).left += 7;
            break;
        case Touched:
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + 2s);
            break;
        case Rewritten:
            test::writeFileBytes(path, fictionBook(4));
            break;
        case TakenTwice:
            EXPECT_TRUE(preload->take(books.context, taken, format, encoding));
            break;
        }
        EXPECT_EQ(preload->take(books.context, taken, format, encoding).has_value(), change == None);
    }
}

// A load that reports something is not the preload's to show: the opening
// loads the book itself and tells it, once.
TEST_F(BookPreloadTest, ALoadThatReportsIsLeftToTheOpening)
{
    const std::string path = book("broken.fb2", "<?xml version=\"1.0\"?><FictionBook><body><p>Cut <em</body>");
    test::DocumentTestContext books;
    auto preload = BookPreload::start(books.settings, test::TestBlockSize, path, Small);
    ASSERT_TRUE(preload);
    auto opened = Book::open(books.context, path, {}, nullptr, std::move(preload));
    ASSERT_TRUE(opened);

    test::DocumentTestContext plain;
    auto fresh = Book::open(plain.context, path);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(plain.messages().size(), 1u);
    EXPECT_EQ(books.messages(), plain.messages());
    EXPECT_EQ(test::everythingShown(*opened), test::everythingShown(*fresh));
}

// A preload nobody takes stops: dropping it while it loads waits for no more
// than its thread's next report.
TEST_F(BookPreloadTest, APreloadNobodyTakesEnds)
{
    const std::string path = book("book.fb2", fictionBook(2000));
    test::DocumentTestContext books;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(BookPreload::start(books.settings, test::TestBlockSize, path, 1u << 30));
}

}
}
