/*
 * Checks when BookPreview accepts a page of a cut-down book as the whole book's page. One test
 * opens each corpus book both as a preview and in full, lays them out in two ReadingViews of the
 * same size, and compares what each first page lists. The other test calls showsAsWhole directly
 * on a fake six-paragraph book, with and without a picture, for chosen page starts and ends.
 */
#include "layout/ReadingView.h"

#include "encodings/Utf.h"
#include "reading/Book.h"
#include "reading/BookPreview.h"
#include "tests/layout/LayoutFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

// What a page shows: each line's position and characters, the page's end.
std::vector<std::string> pageShown(const ReadingView& view)
{
    // Plain strings let EXPECT_EQ compare and print two pages directly. The end is appended, so a
    // page that lists the same lines but stops elsewhere still differs.
    std::vector<std::string> out;
    for (const LayoutLine& line : view.formatter()->lines())
        out.push_back(std::to_string(line.position.paragraph) + ":" + std::to_string(line.position.offset) + " "
            + utf16ToUtf8(std::u16string_view(line.text.data(), line.text.size())));
    const Position end = view.formatter()->end();
    out.push_back("end " + std::to_string(end.paragraph) + ":" + std::to_string(end.offset));
    return out;
}

// The first page a preview shows, when it shows one, is the whole book's
// first page, on pages of a phone's and of a desktop's size.
TEST(PreviewPageTest, FirstPageOfThePreviewIsTheWholeBooksOnCorpusBooks)
{
    const char* books[] = {
        "fb2/tolstoy_voina_i_mir_kniga1.fb2",
        "zip/tolstoy_voina_i_mir_kniga1.fb2.zip",
        "fb2/twain_tom_sawyer_en.fb2",
        "txt/ru/tolstoy_anna_karenina.utf8.txt",
        "txt/ru/dostoevsky_idiot.cp1251.crlf.txt",
    };
    const struct {
        std::int32_t width;
        std::int32_t height;
    } sizes[] = { { 240, 320 }, { 1000, 1400 } };
    // Only the books found on this machine are used, and when none are found the test is skipped
    // rather than failed.
    const std::vector<test::CorpusBook> present = test::corpusBooksHere(books);
    if (present.empty())
        GTEST_SKIP() << "the corpus is not here; skipping";
    std::size_t shown = 0;
    for (const auto& [relative, name] : present) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(relative) + " at " + std::to_string(size.width));
            // Each book and size gets its own world, so messages from one run cannot show up in
            // the check of another.
            test::FixedMetricsWorld world;
            auto preview = BookPreview::open(world.books.context, name, nullptr, PreviewLimits { 0, 256 * 1024 });
            ASSERT_TRUE(preview);
            ReadingView cut(world.cache, world.device, DisplaySettings {});
            cut.resize(size.width, size.height);
            cut.attachBook(preview->takeBook());
            // Pages the preview does not accept are skipped, so the comparison covers only the
            // pages it would show as the whole book's.
            if (!BookPreview::showsAsWhole(*cut.book(), cut.formatter()->start(), cut.formatter()->end()))
                continue;
            ++shown;
            ReadingView whole(world.cache, world.device, DisplaySettings {});
            whole.resize(size.width, size.height);
            whole.attachBook(Book::open(world.books.context, name));
            ASSERT_TRUE(whole.book());
            // Both views must list the same lines at the same positions and end at the same place.
            EXPECT_EQ(pageShown(cut), pageShown(whole));
            EXPECT_TRUE(world.books.messages().empty());
        }
    }
    // At least one page across all books and sizes must have been accepted, or the comparison
    // above never ran.
    EXPECT_GT(shown, 0u);
}

// A page that reaches the paragraph the cut ends in, or holds a picture, is
// not the whole book's page.
TEST(PreviewPageTest, APageReachingTheCutOrAPictureIsNotShown)
{
    test::FixedMetricsWorld world;
    auto document = std::make_unique<test::FakeDocument>();
    for (int i = 0; i < 6; ++i)
        document->add(u"Some words of the paragraph");
    auto book = Book::forDocument(world.books.context, std::move(document), "book.txt");
    const struct {
        Position start;
        Position end;
        bool shows;
    } cases[] = {
        { {}, { 4, 0, 0 }, true },
        { {}, { 4, 5, 0 }, true },
        { {}, { 5, 0, 0 }, false },
        { {}, { 5, 3, 0 }, false },
        { {}, { 6, 0, 0 }, false },
        { { 1, 0, 0 }, { 2, 0, 0 }, false },
        { {}, { 1, 0, 1 }, false },
    };
    // With paragraphs 0 to 5, a page that starts at the book's start and ends anywhere up to
    // paragraph 4 is accepted. An end at or past paragraph 5, a start other than the book's start,
    // or an end with a nonzero last field is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.end.paragraph) + ":" + std::to_string(c.end.offset));
        EXPECT_EQ(BookPreview::showsAsWhole(*book, c.start, c.end), c.shows);
    }

    auto pictured = std::make_unique<test::FakeDocument>();
    for (int i = 0; i < 6; ++i) {
        if (i == 2)
            pictured->addPicture(u"cover", 40, 60);
        else
            pictured->add(u"Some words of the paragraph");
    }
    auto withPicture = Book::forDocument(world.books.context, std::move(pictured), "pictured.txt");
    // The picture is paragraph 2: a page ending at its start is accepted, but one ending inside it
    // at {2, 1, 0}, or further on, is refused.
    EXPECT_TRUE(BookPreview::showsAsWhole(*withPicture, {}, { 2, 0, 0 }));
    EXPECT_FALSE(BookPreview::showsAsWhole(*withPicture, {}, { 2, 1, 0 }));
    EXPECT_FALSE(BookPreview::showsAsWhole(*withPicture, {}, { 4, 0, 0 }));
}

}
}
