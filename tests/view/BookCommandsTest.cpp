// The view's commands over the book: "Contents...", "Add bookmark...",
// "File format..." and "About...", with their dialogs scripted.

#include "view/CommandIds.h"
#include "view/ReaderController.h"
#include "dictionary/DictionaryList.h"
#include "encodings/CodePageTable.h"
#include "layout/ColorTable.h"
#include "layout/PageScene.h"
#include "reading/Book.h"
#include "reading/ContentsTree.h"
#include "reading/FileState.h"
#include "tests/dictionary/DictionaryFixtures.h"
#include "tests/view/ViewFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

// Three chapters of long paragraphs, the second far into the book, and a
// notes body.
std::string chapterBook()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body>";
    // Forty paragraphs per chapter push chapters 2 and 3 many pages in, so a jump to a section
    // visibly moves the page start.
    for (int chapter = 1; chapter <= 3; ++chapter) {
        text += "<section><title><p>Chapter " + std::to_string(chapter) + "</p></title>";
        for (int i = 0; i < 40; ++i)
            text += "<p>Chapter " + std::to_string(chapter) + " paragraph " + std::to_string(i)
                + " runs over two lines of the narrow page at least.</p>";
        text += "</section>";
    }
    // The notes body adds a second body header to the contents, which the Contents test reaches
    // through ~1.
    text += "</body><body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>A note.</p></section></body>"
            "</FictionBook>";
    return text;
}

// Book tests run on the tap fixture's controller and scripted host: open, pageStart, findOnPage,
// goTo and the host's dialog callbacks.
class BookCommandsTest : public test::TapFixture {
protected:
    void SetUp() override
    {
        book = folder / "chapters.fb2";
        test::writeFileBytes(book, chapterBook());
    }

    // Gives the open book's FileState by reference, so entries added here are the ones the
    // commands see.
    FileState& contents() { return controller->book()->fileState(); }
    bool enabled(int id) const { return controller->commandState(id)->enabled; }
    // Counts only entries flagged as bookmarks; section entries are skipped.
    int bookmarks()
    {
        int count = 0;
        for (const auto& entry : contents().entries())
            count += entry.isBookmark() ? 1 : 0;
        return count;
    }
    // A linear search by title; the book is passed so section titles can be read from it. On no
    // match it records a failure and returns 0 so the test can go on.
    int sectionNamed(std::u16string_view title)
    {
        for (int i = 0; i < contents().entryCount(); ++i) {
            if (contents().entryTitle(i, controller->book()) == title)
                return i;
        }
        ADD_FAILURE() << "no such section";
        return 0;
    }

    // The bookmark ticks painted over the text of the page shown.
    int marksOnPage()
    {
        // Paints the current scene into a RecordingDevice, then counts polylines in the
        // bookmark-tick colour whose first point lies above textHeight, leaving out anything
        // painted below the text.
        RecordingDevice painted;
        DrawContext context(cache, painted);
        ColorTable colors;
        const ReadingView& view = controller->model();
        paintPage(context, view.geometry(), colors, controller->scene(), view.geometry().clientRect);
        int marks = 0;
        for (const auto& draw : painted.draws) {
            marks += draw.kind == RecordedDraw::Kind::Polyline && draw.color == colors.color(ColorTable::BookmarkTick)
                && draw.points[0].y < view.geometry().textHeight;
        }
        return marks;
    }

    test::TemporaryFolder folder;
    std::filesystem::path book;
};

TEST_F(BookCommandsTest, ChoosingASectionJumpsThereAndBackReturns)
{
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    const int chapter3 = sectionNamed(u"Chapter 3");
    std::int32_t marked = -2;
    // Records which entry the tree preselects, leaving -2 if none, and returns chapter 3's entry
    // index as the choice.
    host.onContents = [&](const ContentsTree& tree, FileState&, Book&) -> ContentsChoice {
        marked = tree.selected ? tree.items[*tree.selected].data : -2;
        return chapter3;
    };
    ASSERT_TRUE(enabled(command::Contents));
    controller->runCommand(command::Contents);
    // The body's header, and below it the first chapter, which the start is in.
    EXPECT_EQ(marked, sectionNamed(u"Chapter 1"));
    // The page start lies at or before the chapter's entry and past the first page, so the jump
    // moved forward.
    EXPECT_LE(pageStart(), contents().entryPosition(chapter3));
    EXPECT_GT(pageStart(), left);
    controller->runCommand(command::Back);
    EXPECT_EQ(pageStart(), left);

    // A body's header goes to the body's start.
    host.onContents = [](const ContentsTree&, FileState&, Book&) -> ContentsChoice { return ~1; };
    controller->runCommand(command::Contents);
    EXPECT_EQ(pageStart(), (Position { 0, 0, 1 }));
    // Nothing chosen: nothing moves.
    host.onContents = [](const ContentsTree&, FileState&, Book&) -> ContentsChoice { return ContentsTree::NoSelection; };
    controller->runCommand(command::Contents);
    EXPECT_EQ(pageStart(), (Position { 0, 0, 1 }));
}

// Edits made in the dialog's FileState reach the book only when a choice is returned; std::nullopt
// drops them.
TEST_F(BookCommandsTest, DeletionsWaitForOkAndCancelDropsThem)
{
    ASSERT_TRUE(open(book));
    // Two bookmarks with level -1, at paragraphs 5 and 90.
    contents().addEntry(0, 0, 0, u"first", { 5, 0, 0 }, ContentsFlag::Bookmark, -1);
    contents().addEntry(0, 0, 0, u"second", { 90, 0, 0 }, ContentsFlag::Bookmark, -1);
    const int chapter3 = sectionNamed(u"Chapter 3");
    const int first = contents().findEntry({ 5, 0, 0 }, FindMode::BookmarkAtOrBefore);

    host.onContents = [&](const ContentsTree&, FileState& edited, Book&) -> ContentsChoice {
        edited.markForDeletion(first);
        edited.renameBookmark(first, u"renamed");
        return std::nullopt;
    };
    controller->runCommand(command::Contents);
    EXPECT_EQ(bookmarks(), 2);
    EXPECT_EQ(contents().entryTitle(first, nullptr), u"first");

    // OK: the bookmark goes, and the chosen section's index follows it down.
    host.onContents = [&](const ContentsTree&, FileState& edited, Book&) -> ContentsChoice {
        edited.markForDeletion(first);
        return chapter3;
    };
    controller->runCommand(command::Contents);
    EXPECT_EQ(bookmarks(), 1);
    EXPECT_EQ(contents().entryTitle(chapter3 - 1, controller->book()), u"Chapter 3");
    EXPECT_LE(pageStart(), contents().entryPosition(chapter3 - 1));
    EXPECT_GT(pageStart(), (Position { 40, 0, 0 }));
}

TEST_F(BookCommandsTest, ABookmarkTakesTheTwoSelectedLinesAndShowsItsMark)
{
    ASSERT_TRUE(open(book));
    EXPECT_EQ(marksOnPage(), 0);
    // From "paragraph" of a paragraph to a character on its second line.
    const Position from = *findOnPage(u"Chapter 1 paragraph 2 ", 10);
    const Point down = *pointOf(from);
    controller->stylusDown(down);
    // Dragging 10 pixels down carries the selection onto the paragraph's next line.
    controller->stylusMove({ down.x, down.y + 10 });
    controller->stylusUp({ down.x, down.y + 10 });
    const TextRange selection = controller->selection();
    ASSERT_GT(selection.length, 0);
    const std::u16string paragraph = paragraphText(from);
    // The offered text is the paragraph from the selection's start for the selection's length.
    const std::u16string lines = paragraph.substr(static_cast<std::size_t>(from.offset),
        static_cast<std::size_t>(selection.length));

    std::u16string offered;
    // Accepts the dialog and replaces the offered text with "my note", which becomes the title.
    host.onBookmark = [&](std::u16string& text) {
        offered = text;
        text = u"my note";
        return true;
    };
    ASSERT_TRUE(enabled(command::AddBookmark));
    controller->runCommand(command::AddBookmark);
    EXPECT_EQ(offered, lines);
    EXPECT_EQ(selection.start, from);
    const int mark = contents().findEntry(from, FindMode::BookmarkAtOrBefore);
    ASSERT_GE(mark, 0);
    EXPECT_EQ(contents().entryPosition(mark), from);
    EXPECT_EQ(contents().entryTitle(mark, nullptr), u"my note");
    EXPECT_EQ(contents().entries()[static_cast<std::size_t>(mark)].level, -1);
    // One tick: its stem and its foot.
    EXPECT_EQ(marksOnPage(), 2);

    // Without a selection the bookmark goes where the page starts, and
    // Cancel adds nothing.
    tap(down);
    // Returning false is Cancel: the empty offer shows there was no selection, and the count stays
    // at 1.
    host.onBookmark = [&](std::u16string& text) {
        offered = text;
        return false;
    };
    controller->runCommand(command::AddBookmark);
    EXPECT_EQ(offered, u"");
    EXPECT_EQ(bookmarks(), 1);
}

TEST_F(BookCommandsTest, WhatIsEnabledWhere)
{
    ASSERT_TRUE(open(book));
    for (int id : { command::Find, command::About, command::Contents, command::AddBookmark, command::FileFormat })
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(command::FindNext));

    // A one-article dictionary saved as the only entry of the list, index 0, so a tap on "Chapter"
    // finds it.
    const auto dictionary = test::writeDicq(folder, "words.dicq", test::dicqOf({ { u"chapter", "chapter\nглава" } }));
    saveDictionaryList(store(), { dictionary.string() }, 0);
    // Moving to paragraph 60 first makes the remembered book place differ from the start.
    goTo({ 60, 0, 0 });
    const Position inBook = pageStart();
    // A word looked up: the page of its article.
    const auto word = findOnPage(u"Chapter");
    ASSERT_TRUE(word);
    ASSERT_TRUE(tapAt(*word));
    // The article's page has body -1, where AddBookmark and FileFormat are off and Find stays on.
    ASSERT_EQ(pageStart().body, -1);
    for (int id : { command::AddBookmark, command::FileFormat })
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(command::Find));
    // About shows the place in the book, not the dictionary's.
    controller->runCommand(command::About);
    // About reports inBook's paragraph:offset, so the book place survives the trip to the
    // dictionary.
    EXPECT_NE(host.aboutInformation.find("\nPosition: " + std::to_string(inBook.paragraph) + ":"
                  + std::to_string(inBook.offset)),
        std::string::npos)
        << host.aboutInformation;
    // Find on the dictionary page searches the dictionary.
    host.onFind = [](FindRequest& request) {
        request = { u"глава", false };
        return true;
    };
    controller->runCommand(command::Find);
    // Find queues its follow-up commands on the host; running them until the queue is empty
    // completes the search as the host would.
    while (auto id = host.queue.takeFirst())
        controller->runCommand(*id);
    EXPECT_EQ(controller->selection().start.body, -1);
    // A five-character match in body -1: "глава" found in the article, not in the book.
    EXPECT_EQ(controller->selection().length, 5);

    // A book without sections or bookmarks has nothing to show in Contents.
    controller->setBook(Book::forDocument(books.context, std::make_unique<test::FakeDocument>(
        std::vector<test::FakeDocument::Entry> { { u"text", 0, {} } }), "plain.txt"));
    EXPECT_FALSE(enabled(command::Contents));
}

class FileFormatTest : public test::TapFixture {
protected:
    std::u16string firstText()
    {
        Paragraph paragraph;
        // Only length characters of text belong to the paragraph, so the string is built from data
        // and length.
        controller->book()->getParagraph(paragraph, 0, 0);
        return { paragraph.text.data(), static_cast<std::size_t>(paragraph.length) };
    }
    void choose(std::int32_t format, std::int32_t encoding)
    {
        // Format and encoding are captured by value, so the stored callback keeps its own copies
        // after choose returns.
        host.onFormat = [=](FormatRequest& request) {
            request = { format, encoding };
            return true;
        };
        controller->runCommand(command::FileFormat);
    }
};

TEST_F(FileFormatTest, TheRightCodePageMakesAGarbledTextReadableFromItsStart)
{
    ZELBO_CORPUS_FILE(path, "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt");
    ASSERT_TRUE(open(path));
    const CodePageTable& table = codePageTable();
    // Code pages 20866 and 1251 are looked up as indexes in the table; both must be present for
    // the rest of the test.
    const std::int32_t koi8 = table.indexOfCodePage(20866);
    const std::int32_t cp1251 = table.indexOfCodePage(1251);
    ASSERT_GE(koi8, 0);
    ASSERT_GE(cp1251, 0);
    const std::u16string title = u"КАПИТАНСКАЯ ДОЧКА";
    // Auto-detection reads the cp1251 file right from the start: the title comes out in Cyrillic.
    ASSERT_EQ(firstText().substr(0, title.size()), title);

    // About tells what was detected.
    controller->runCommand(command::About);
    EXPECT_NE(host.aboutInformation.find("\nFormat: Auto, detected: "), std::string::npos) << host.aboutInformation;
    EXPECT_NE(host.aboutInformation.find("\nEncoding: Auto, detected: "), std::string::npos);
    EXPECT_NE(host.aboutInformation.find("\nCompression: None\n"), std::string::npos);
    EXPECT_EQ(host.aboutProgram.rfind("Zelbo Reader v", 0), 0u);

    host.onFind = [](FindRequest& request) {
        request = { u"капитанская", false };
        return true;
    };
    controller->runCommand(command::Find);
    while (auto id = host.queue.takeFirst())
        controller->runCommand(*id);
    // FindNext is on only while a search has a match; the format changes below switch it off.
    ASSERT_TRUE(controller->commandState(command::FindNext)->enabled);

    goTo({ 300, 0, 0 });
    // Choosing KOI8 reopens the book in the wrong code page: the title is garbled, the page
    // returns to the start and the search is dropped.
    choose(-1, koi8);
    EXPECT_FALSE(controller->commandState(command::FindNext)->enabled);
    EXPECT_EQ(controller->book()->encodingChoice(), koi8);
    EXPECT_NE(firstText().substr(0, title.size()), title);
    EXPECT_EQ(pageStart(), Position {});

    goTo({ 300, 0, 0 });
    // The dialog is offered the book's choices.
    host.onFormat = [&](FormatRequest& request) {
        EXPECT_EQ(request.format, -1);
        EXPECT_EQ(request.encoding, koi8);
        request.encoding = cp1251;
        return true;
    };
    controller->runCommand(command::FileFormat);
    EXPECT_EQ(firstText().substr(0, title.size()), title);
    EXPECT_EQ(pageStart(), Position {});
    EXPECT_FALSE(controller->commandState(command::FindNext)->enabled);

    // Encoding -1 goes back to auto-detection, which reads the title correctly again.
    choose(-1, -1);
    EXPECT_EQ(controller->book()->encodingChoice(), -1);
    EXPECT_EQ(firstText().substr(0, title.size()), title);
    // Cancel leaves the book alone.
    goTo({ 300, 0, 0 });
    const Position kept = pageStart();
    // Returning false is Cancel: the book is not reopened and the page keeps its place.
    host.onFormat = [](FormatRequest&) { return false; };
    controller->runCommand(command::FileFormat);
    EXPECT_EQ(pageStart(), kept);
}

}
}
