/*
 * Drives a ReadingView over small built documents and checks where its formatter's page starts and
 * ends after scrolling, percentage jumps, section and bookmark steps, reattaching books, rotation,
 * and paragraphs taller than a page. documentOfLines gives each paragraph lines of two four-letter
 * words. With the fixture's 50-pixel text width and 30-pixel page, an offset therefore advances by
 * 10 per line and a page holds three lines. CountingHost tallies the view's repaints, history
 * pushes and history resets, and the tests compare these with the moves they expect.
 * BodiesDocument joins two such documents as body 0 and body 1, so the notes can be checked apart
 * from the main text.
 */
#include "layout/ReadingView.h"

#include "reading/Book.h"
#include "platform/SettingsStore.h"
#include "reading/FileState.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using test::FakeDocument;

// Counts each host callback so a test can tell whether a call repainted the view, added a history
// step or reset the history; the counters only ever grow.
class CountingHost final : public ReadingViewHost {
public:
    void invalidateAll() override { ++invalidated; }
    void pushHistory() override { ++pushed; }
    void clearHistory() override { ++cleared; }
    int invalidated { 0 };
    int pushed { 0 };
    int cleared { 0 };
};

// Paragraph i is `lines[i]` lines of "xxxx yyyy" (10 characters a line).
std::unique_ptr<FakeDocument> documentOfLines(std::vector<std::int32_t> lines)
{
    auto document = std::make_unique<FakeDocument>();
    for (std::int32_t n : lines) {
        std::u16string text;
        // n lines take 2n words joined by single spaces, giving a paragraph 10n - 1 characters
        // long (5 lines make 49), since the last word has no trailing space.
        for (std::int32_t i = 0; i < 2 * n; ++i)
            text += i ? u" wxyz" : u"wxyz";
        document->add(text);
    }
    return document;
}

// A main text and notes, each a document of one body.
class BodiesDocument final : public Document {
public:
    // The order of the two push_back calls fixes the numbering: the main text is body 0 and the
    // notes are body 1.
    BodiesDocument(std::unique_ptr<FakeDocument> main, std::unique_ptr<FakeDocument> notes)
    {
        m_bodies.push_back(std::move(main));
        m_bodies.push_back(std::move(notes));
    }

    // A body outside 0..1 yields an empty paragraph; the inner document is always asked for its
    // own body 0.
    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) override
    {
        if (FakeDocument* document = of(body))
            document->getParagraph(out, 0, index);
        else
            out = Paragraph {};
    }
    std::int32_t paragraphCount(std::int32_t body) const override
    {
        // Like every query here, an unknown body answers 0 rather than reaching the inner
        // document.
        return of(body) ? of(body)->paragraphCount(0) : 0;
    }
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const override
    {
        return of(body) ? of(body)->paragraphLength(0, index) : 0;
    }
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override
    {
        return of(body) ? of(body)->paragraphStart(0, index) : 0;
    }
    std::int32_t bodyLength(std::int32_t body) const override { return of(body) ? of(body)->bodyLength(0) : 0; }
    std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const override
    {
        return of(body) ? of(body)->paragraphAt(0, charOffset) : 0;
    }
    // Picture lookups always fail, so layout never sees a picture.
    bool getPicture(const char16_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, PictureRef&) override
    {
        return false;
    }
    std::int32_t format() const override { return 0; }
    std::int32_t encoding() const override { return 0; }

private:
    // Maps a body number to its document, or to nullptr when it is negative or past the second
    // body.
    FakeDocument* of(std::int32_t body) const
    {
        return body >= 0 && body < static_cast<std::int32_t>(m_bodies.size()) ? m_bodies[static_cast<std::size_t>(body)].get()
                                                                            : nullptr;
    }

    std::vector<std::unique_ptr<FakeDocument>> m_bodies;
};

class ReadingViewTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    // The settings must be filled in before the view is built, since its constructor takes them;
    // margins of 3 on each side leave 50 of the 56 pixels for text.
    ReadingViewTest()
    {
        settings.fontFace = "Test Face";
        settings.fontSize = 10;
        settings.fontBold = false;
        settings.margins = 3;
        settings.showProgress = true;
        settings.bottomMargin = 6;
        settings.justify = false;
        view = std::make_unique<ReadingView>(cache, device, settings, &host);
        // 56 wide: 50-pixel lines; 40 high less the 10 the strip keeps: 3
        // lines of 10.
        view->resize(56, 40);
    }
    // The view is released first, while the host, the settings and the fixture's cache and device
    // it was built over still exist.
    ~ReadingViewTest() override
    {
        view.reset();
    }

    // Wraps the document in a book whose saved state is kept under path, loads that name's
    // bookmarks into its file state, then hands the book to the view, which lays out its first
    // page.
    void attach(std::unique_ptr<Document> document, std::string path = "book.txt")
    {
        auto book = Book::forDocument(books.context, std::move(document), std::move(path));
        book->fileState().loadBookmarks();
        view->attachBook(std::move(book));
    }
    // The first and the end position of the page the formatter currently shows.
    Position start() const { return view->formatter()->start(); }
    Position end() const { return view->formatter()->end(); }

    DisplaySettings settings;
    CountingHost host;
    std::unique_ptr<ReadingView> view;
};

TEST_F(ReadingViewTest, ScrollingByLinePageAndBodyEnd)
{
    // Paragraph lengths are 19, 29, 9, 39 and 19 characters; at three lines a page, the body holds
    // four pages' worth of lines.
    attach(documentOfLines({ 2, 3, 1, 4, 2 })); // 12 lines
    EXPECT_EQ(host.cleared, 1);
    EXPECT_EQ(start(), (Position { 0, 0 }));
    EXPECT_EQ(view->formatter()->pageHeight(), 30);
    EXPECT_EQ(view->formatter()->textWidth(), 50);

    // One scroll: its direction, its unit, the page start expected after it, and the running total
    // of history pushes expected by then.
    struct Step {
        bool backward;
        std::int32_t kind;
        Position start;
        int pushed;
    };
    const Step steps[] = {
        { true, ReadingView::Page, { 0, 0 }, 0 }, // nothing before the first page
        { true, ReadingView::Line, { 0, 0 }, 0 },
        { false, ReadingView::Line, { 0, 10 }, 0 },
        { false, ReadingView::Page, { 1, 20 }, 0 },
        { true, ReadingView::Line, { 1, 10 }, 0 },
        { false, ReadingView::BodyEnd, { 3, 30 }, 1 },
        { false, ReadingView::Page, { 3, 30 }, 1 }, // nothing after the last page
        { false, ReadingView::Line, { 3, 30 }, 1 },
        { true, ReadingView::Page, { 3, 0 }, 1 },
        { true, ReadingView::BodyEnd, { 0, 0 }, 2 },
    };
    for (const auto& step : steps) {
        // The repaint count before the step, so the step's own effect can be isolated.
        int invalidated = host.invalidated;
        view->scrollView(step.backward, step.kind);
        // &step - steps is the step's index, so a failure names the row that broke.
        EXPECT_EQ(start(), step.start) << "step " << (&step - steps);
        EXPECT_EQ(host.pushed, step.pushed) << "step " << (&step - steps);
        // A step is expected to repaint unless it is a line or page move backwards from 0:0 or
        // forwards from 3:30; BodyEnd steps are always expected to repaint.
        const bool moved = host.invalidated != invalidated;
        EXPECT_EQ(moved, !(step.start == Position { 0, 0 } && step.backward && step.kind != ReadingView::BodyEnd)
                && !(step.start == Position { 3, 30 } && !step.backward && step.kind != ReadingView::BodyEnd))
            << "step " << (&step - steps);
    }
    // After the final BodyEnd jump backwards, the formatter reports that it stands at the document
    // start.
    EXPECT_TRUE(view->formatter()->atDocumentStart());
}

TEST_F(ReadingViewTest, PercentJumpsGoToParagraphsOfTheBodyShown)
{
    // Ten one-line main paragraphs of 9 characters each, and four two-line notes of 19 characters
    // each.
    attach(std::make_unique<BodiesDocument>(documentOfLines({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }),
        documentOfLines({ 2, 2, 2, 2 })));
    // The percentage picks paragraph percent * count / 100, so 50 of 10 paragraphs opens a page at
    // paragraph 5, with one history push.
    view->goToPercent(50);
    EXPECT_EQ(start(), (Position { 5, 0 }));
    EXPECT_EQ(host.pushed, 1);
    view->goToPercent(100); // no paragraph has that number: the last page
    EXPECT_EQ(start(), (Position { 7, 0 }));
    // The last page is the one-line paragraphs 7, 8 and 9, ending at offset 9 of paragraph 9.
    EXPECT_EQ(end(), (Position { 9, 9 }));
    EXPECT_EQ(host.pushed, 2);
    // Percentages outside 0..100 neither move the page nor push history.
    view->goToPercent(101);
    view->goToPercent(-1);
    EXPECT_EQ(host.pushed, 2);
    EXPECT_EQ(start(), (Position { 7, 0 }));
    view->goToPercent(0);
    EXPECT_EQ(start(), (Position { 0, 0 }));

    // In the notes, a percentage is of the notes.
    view->goToPosition({ 1, 0, 1 });
    // The third field of a position is the body, so 50 percent of the four notes paragraphs lands
    // on notes paragraph 2.
    view->goToPercent(50);
    EXPECT_EQ(start(), (Position { 2, 0, 1 }));
    view->goToPercent(100);
    // The last notes page is 2:10, 3:0 and 3:10, ending at 3:19 of body 1.
    EXPECT_EQ(start(), (Position { 2, 10, 1 }));
    EXPECT_EQ(end(), (Position { 3, 19, 1 }));
}

// The state of a book is kept by its file name: another book of that name
// finds a position that may lie beyond its paragraphs or its bodies.
TEST_F(ReadingViewTest, SavedPositionsBeyondTheBookComeBackInsideIt)
{
    // A position saved on the book, and the page start and end expected once the view attaches it.
    struct Case {
        Position saved;
        Position start;
        Position end;
    };
    // The book's paragraphs are 19, 49 and 39 characters long, 11 lines in all, so its last page
    // is 2:10, 2:20 and 2:30, ending at 2:39.
    const Case cases[] = {
        { { 8, 0, 0 }, { 2, 10 }, { 2, 39 } }, // past the last paragraph: the last page
        { { 3, 0, 0 }, { 2, 10 }, { 2, 39 } },
        { { 1, 60, 0 }, { 1, 30 }, { 2, 10 } }, // past the end of paragraph 1 (49 long): its end
        { { 1, 49, 0 }, { 2, 0 }, { 2, 30 } }, // at its end: the next paragraph, as ever
        { { 0, 0, 1 }, { 2, 10 }, { 2, 39 } }, // in notes this book does not have
        { { 1, 10, 0 }, { 1, 10 }, { 1, 40 } }, // inside: where it was
    };
    for (const auto& c : cases) {
        // Each case uses a fresh book under the same name and saves the position on it before
        // attachBook, so attaching restores that position.
        auto book = Book::forDocument(books.context, documentOfLines({ 2, 5, 4 }), "same.txt");
        book->savePosition(c.saved);
        view->attachBook(std::move(book));
        // Without laid-out lines, the start and end checks would say nothing, so the case stops
        // here.
        ASSERT_FALSE(view->formatter()->lines().empty()) << "case " << (&c - cases);
        EXPECT_EQ(start(), c.start) << "case " << (&c - cases);
        EXPECT_EQ(end(), c.end) << "case " << (&c - cases);
    }
}

TEST_F(ReadingViewTest, SectionsAndBookmarksStepFromThePageEnds)
{
    // Six paragraphs of three lines each: a page that starts at a paragraph start covers exactly
    // that paragraph.
    attach(documentOfLines({ 3, 3, 3, 3, 3, 3 }));
    FileState& contents = *view->fileState();
    // Sections open paragraphs 1, 2 and 4; the bookmark lies inside paragraph 3 at offset 10.
    for (std::int32_t paragraph : { 1, 2, 4 })
        contents.addEntry(paragraph, 1, 0, u"", { paragraph, 0, 0 }, 0, 0);
    contents.addEntry(0, 0, 0, u"mark", { 3, 10, 0 }, ContentsFlag::Bookmark, -1);

    ASSERT_EQ(end(), (Position { 1, 0 })) << "the first page ends exactly at a section";
    view->nextSection();
    EXPECT_EQ(start(), (Position { 2, 0 })) << "so the next one is the section after it";
    view->nextSection();
    EXPECT_EQ(start(), (Position { 3, 0 })) << "the page holding the bookmark at 3:10";
    view->nextSection();
    EXPECT_EQ(start(), (Position { 3, 0 })) << "the page ends at the last entry: nothing after it";
    // Only the two calls that changed the page pushed history; the third found no entry past the
    // page end.
    EXPECT_EQ(host.pushed, 2);

    view->previousSection();
    EXPECT_EQ(start(), (Position { 2, 0 }));
    view->previousSection();
    EXPECT_EQ(start(), (Position { 1, 0 })) << "the entry at the page start is passed over";
    // The start moves to 1:10 with no history push, which puts the page start inside the section
    // that opens at 1:0.
    view->scrollView(false, ReadingView::Line);
    view->previousSection();
    EXPECT_EQ(start(), (Position { 1, 0 })) << "from inside a section, its own start";
    view->previousSection();
    EXPECT_EQ(start(), (Position { 1, 0 })) << "the first entry is the last stop";
    // Three of the four previousSection calls moved and pushed, adding to the earlier 2; the line
    // scroll pushed nothing.
    EXPECT_EQ(host.pushed, 5);
}

TEST_F(ReadingViewTest, AttachingSavesTheOldPositionAndRestoresTheNew)
{
    attach(documentOfLines({ 3, 3, 3 }), "first.txt");
    view->goToPosition({ 1, 10, 0 });
    // Replacing the book stores first.txt's page start, 1:10, under that name.
    attach(documentOfLines({ 2, 2 }), "second.txt");
    EXPECT_EQ(start(), (Position { 0, 0 }));
    EXPECT_EQ(view->findPosition(), (Position { 2, 0, 0 }));
    attach(documentOfLines({ 3, 3, 3 }), "first.txt");
    EXPECT_EQ(start(), (Position { 1, 10 })) << "the position saved when the book was replaced";
    // Each of the three attachments reset the history once.
    EXPECT_EQ(host.cleared, 3);
}

TEST_F(ReadingViewTest, RotationSwapsThePageAndRelayoutKeepsTheStart)
{
    attach(documentOfLines({ 4, 4, 4 }));
    // The page starts at 0:10 before the settings change, so the relayout's handling of the start
    // can be seen.
    view->scrollView(false, ReadingView::Line);
    // This orientation swaps the page: 56 by 40 becomes 40 by 56, and the formatter's height is 46
    // once the strip's 10 are taken off.
    settings.orientation = 900;
    settings.columns = 2;
    view->applyDisplaySettings(settings);
    EXPECT_EQ(view->geometry().pageWidth, 40);
    EXPECT_EQ(view->geometry().pageHeight, 56);
    EXPECT_EQ(view->formatter()->columns(), 2);
    EXPECT_EQ(view->formatter()->pageHeight(), 46);
    EXPECT_EQ(view->formatter()->orientation(), 900);
    EXPECT_EQ(cache.orientation(), 900);
    // The relayout keeps the page start at 0:10 rather than returning to the paragraph start.
    EXPECT_EQ(start(), (Position { 0, 10 }));
    // The entry box is measured with the rotated font of base size + 3.
    EXPECT_EQ(view->entryBoxRect(), (Rect { 0, 20, 40, 24 + 13 }));
}

TEST_F(ReadingViewTest, PagesWithoutLinesStillMove)
{
    // Paragraph 1 is one line of size 36, taller than the 30-pixel page.
    attach(std::make_unique<FakeDocument>(std::vector<FakeDocument::Entry> {
        { u"wxyz wxyz", 0, {} }, { u"bb", 0, { 26, 26 } }, { u"wxyz wxyz", 0, {} }, { u"wxyz wxyz", 0, {} } }));
    // The tall line cannot fit on the page, so the formatter's lines hold nothing but the
    // sentinel.
    view->goToPosition({ 1, 0, 0 });
    ASSERT_EQ(view->formatter()->lines().size(), 1u) << "only the sentinel";
    // Going forward from a page that shows no line still has to make progress, so it steps past
    // paragraph 1.
    view->scrollView(false, ReadingView::Line);
    EXPECT_EQ(start(), (Position { 2, 0 })) << "forward by a line steps over the tall line";

    view->goToPosition({ 1, 0, 0 });
    view->scrollView(true, ReadingView::Line);
    EXPECT_EQ(start(), (Position { 0, 0 })) << "backward by a line shows what is above it";

    // Showing a position on the tall line ends, though no page can hold it.
    view->showPosition({ 1, 1, 0 });
    // The page is set to start at paragraph 1 instead of searching on for a page that fits.
    EXPECT_EQ(start(), (Position { 1, 0 }));
}

}
}
