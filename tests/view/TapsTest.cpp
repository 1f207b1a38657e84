/*
 * Exercises the reader controller's handling of taps on a laid-out page. It covers which
 * characters form a word, how note, external and broken links act, when stylus movement stops
 * being a tap, and how bookmark and note popups are placed, sized, filled and closed. The fixture
 * writes a small FB2 book and two dictionaries into a temporary folder. Each test opens the book,
 * finds text on the page, taps it through the fixture's helpers, and checks controller->lastTap(),
 * the page start, the history and what the host recorded. Later tests follow a tapped word into a
 * dictionary article, the notice shown when an entry is missing, and switching or failing
 * dictionaries.
 */
#include "view/Taps.h"

#include "view/CommandIds.h"
#include "dictionary/DictionaryList.h"
#include "layout/ColorTable.h"
#include "layout/PagePainter.h"
#include "layout/PageScene.h"
#include "reading/FileState.h"
#include "tests/dictionary/DictionaryFixtures.h"
#include "tests/view/ViewFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

using Kind = ReaderController::TapResult::Kind;

TEST(WordAroundTest, WordsAreLettersApostrophesAndHyphens)
{
    struct Case {
        std::u16string_view text;
        std::int32_t offset;
        std::u16string_view word;
    };
    // Offsets count UTF-16 units. In "the house, then" the space at 3 gives the word starting
    // after it, while the comma at 9 gives an empty span. Letters, apostrophes and hyphens join a
    // word and digits do not. The stress mark U+0301 at offset 7 of the Russian case counts as
    // part of its word.
    const Case cases[] = {
        { u"the house, then", 6, u"house" }, // inside
        { u"the house, then", 4, u"house" }, // its first letter
        { u"the house, then", 3, u"house" }, // the space before it
        { u"the house, then", 9, u"" }, // the comma after it
        { u"a rock-'n'-roll band", 9, u"rock-'n'-roll" },
        { u"a rock-'n'-roll band", 2, u"rock-'n'-roll" },
        { u"книгами, и", 3, u"книгами" },
        // A stress mark belongs to its word, tapped before it, on it or after it.
        { u"«Настоя\u0301щая» книга", 3, u"Настоя\u0301щая" },
        { u"«Настоя\u0301щая» книга", 7, u"Настоя\u0301щая" },
        { u"«Настоя\u0301щая» книга", 9, u"Настоя\u0301щая" },
        { u"1984 was", 1, u"" },
        { u"end.", 3, u"" },
        { u"end", 5, u"" }, // past the text
    };
    for (const auto& c : cases) {
        WordSpan span = wordAround(c.text, c.offset);
        // The cut text is compared rather than start and length, so an empty result passes
        // wherever it starts.
        EXPECT_EQ(c.text.substr(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.length)), c.word)
            << "offset " << c.offset;
    }
}

// A small book: a chapter with a note link, an external and a broken link,
// words to look up, and enough filler for several pages; a notes body with a
// short note, a long one and a third.
std::string tapBook()
{
    // Sixty filler paragraphs push the story past its first page, so page turns and the history
    // have somewhere to go.
    std::string filler;
    for (int i = 0; i < 60; ++i)
        filler += "<p>Filler paragraph " + std::to_string(i) + " with enough words to fill a line or two.</p>";
    std::string longNote;
    // Three hundred words make note n2 too long for a popup, which the ellipsis check needs.
    for (int i = 0; i < 300; ++i)
        longNote += "word" + std::to_string(i) + " ";
    // Body 0 is the story and body 1 the notes. #n1, #n2 and #n4 are note links, the web link is
    // external, and #nowhere has no target. n3 and n5 follow n2 and n4, so those notes have an
    // end.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<body><section><title><p>Chapter</p></title>"
           "<p>Tom saw the house, then ran.</p>"
           "<p>See note<a l:href=\"#n1\" type=\"note\">[1]</a> and <a l:href=\"http://example.org/\">web</a> and "
           "<a l:href=\"#nowhere\">lost</a> and long<a l:href=\"#n2\" type=\"note\">[2]</a> and untitled"
           "<a l:href=\"#n4\" type=\"note\">[4]</a>.</p>"
           "<p>The rock-'n'-roll band played.</p>"
           "<p>Настоя\xcc\x81щая книга.</p>"
        + filler
        + "</section></body><body name=\"notes\">"
          "<section id=\"n1\"><title><p>1</p></title><p>The short note.</p><p>Its second line.</p></section>"
          "<section id=\"n2\"><title><p>2</p></title><p>"
        + longNote
        + "</p></section>"
          "<section id=\"n3\"><title><p>3</p></title><p>The third note.</p></section>"
          "<section id=\"n4\"><p>A note without a title.</p><p>Its end.</p></section>"
          "<section id=\"n5\"><p>The next one.</p></section>"
          "</body></FictionBook>";
}

class TapsTest : public test::TapFixture {
protected:
    void SetUp() override
    {
        // The book and both dictionaries are written afresh for each test. The English one holds
        // the headwords the taps hit, and the other shares only "house" with it.
        book = folder / "tap book.fb2";
        test::writeFileBytes(book, tapBook());
        english = test::writeDicq(folder, "english.dicq",
            test::dicqOf({ { u"house", "house  /haus/\nдом" }, { u"rock-'n'-roll", "rock-'n'-roll\nрок-н-ролл" },
                { u"tom", "Tom\nТом" }, { u"then", "then\nтогда" }, { u"настоящий", "настоящий\nreal" },
                { u"настоящая", "настоящая\nreal (feminine)" } }));
        other = test::writeDicq(folder, "other.dicq",
            test::dicqOf({ { u"house", "house\nmaison" }, { u"zebra", "zebra\nzèbre" } }));
    }

    void configure(std::vector<std::string> paths, std::int32_t current)
    {
        // Saves the dictionary paths and the index of the current one into the store the
        // controller reads.
        saveDictionaryList(store(), paths, current);
    }

    // offsetInText picks a character inside the found text, so found(u"[1]", 1) aims at the digit.
    // A miss fails the test but still returns an empty Position.
    Position found(std::u16string_view text, std::int32_t offsetInText = 0)
    {
        auto position = findOnPage(text, offsetInText);
        EXPECT_TRUE(position) << "not on the page";
        return position.value_or(Position {});
    }

    test::TemporaryFolder folder;
    std::filesystem::path book;
    std::filesystem::path english;
    std::filesystem::path other;
};

TEST_F(TapsTest, ANoteLinkJumpsAndBackAndForwardRetraceIt)
{
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    // Nothing has been jumped from yet, so Back starts disabled.
    EXPECT_FALSE(controller->commandState(command::Back)->enabled);
    // The note link leads into the notes body, and the page starts exactly where lastTap() says
    // the jump went.
    ASSERT_TRUE(tapAt(found(u"[1]", 1)));
    EXPECT_EQ(controller->lastTap().kind, Kind::Link);
    EXPECT_EQ(controller->lastTap().target, u"#n1");
    EXPECT_EQ(pageStart().body, 1);
    EXPECT_EQ(pageStart(), controller->lastTap().position);
    const Position note = pageStart();

    EXPECT_TRUE(controller->commandState(command::Back)->enabled);
    EXPECT_FALSE(controller->commandState(command::Forward)->enabled);
    // Back returns to the story page and enables Forward, which brings the note page back.
    controller->runCommand(command::Back);
    EXPECT_EQ(pageStart(), left);
    EXPECT_TRUE(controller->commandState(command::Forward)->enabled);
    controller->runCommand(command::Forward);
    EXPECT_EQ(pageStart(), note);
}

TEST_F(TapsTest, FourPixelsOfWobbleStillTapFiveDrag)
{
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    const Point link = *pointOf(found(u"[1]", 1));
    // At five pixels of wobble the stylus counts as a drag, so the link is not followed and no
    // selection is left; at four it is a tap and the note opens.
    tapWithWobble(link, 5);
    EXPECT_EQ(pageStart(), left);
    EXPECT_EQ(controller->selection().length, 0);
    tapWithWobble(link, 4);
    EXPECT_EQ(pageStart().body, 1);
}

TEST_F(TapsTest, ATapWithASelectionOnlyClearsIt)
{
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    const Point from = *pointOf(found(u"Tom"));
    // Dragging 40 pixels right from "Tom" selects text that the next tap has to deal with.
    controller->stylusDown(from);
    controller->stylusMove({ from.x + 40, from.y });
    controller->stylusUp({ from.x + 40, from.y });
    ASSERT_GT(controller->selection().length, 0);

    // A tap while a selection exists only clears it: the link under it is not followed, and the
    // tap reports Nothing.
    tap(*pointOf(found(u"[1]", 1)));
    EXPECT_EQ(controller->selection().length, 0);
    EXPECT_EQ(pageStart(), left);
    EXPECT_EQ(controller->lastTap().kind, Kind::Nothing);
}

// A web address goes to the window, which asks before it opens anything;
// a link that leads nowhere beeps. Neither moves the page.
TEST_F(TapsTest, ExternalLinksGoToTheWindowAndUnknownOnesBeepAndStay)
{
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    // The external link is handed to the host, which records it in externalLinks, and lastTap()
    // holds its target.
    ASSERT_TRUE(tapAt(found(u"web", 1)));
    EXPECT_EQ(controller->lastTap().kind, Kind::ExternalLink);
    EXPECT_EQ(controller->lastTap().target, u"http://example.org/");
    EXPECT_EQ(host.externalLinks, std::vector<std::u16string> { u"http://example.org/" });
    // #nowhere has no section, so the tap is a BrokenLink and beeps once; neither tap adds to the
    // history.
    ASSERT_TRUE(tapAt(found(u"lost", 1)));
    EXPECT_EQ(controller->lastTap().kind, Kind::BrokenLink);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(pageStart(), left);
    EXPECT_FALSE(controller->history().canGoBack());
}

TEST_F(TapsTest, BookmarkTextShowsWithinThreeCharactersAndTheNextTapOnlyClosesIt)
{
    // Looking words up is turned off, so a tap on the bookmarked words can only hit the bookmark.
    store().writeInt("Parameters", "UseDictionary", 0);
    ASSERT_TRUE(open(book));
    const Position tom = found(u"Tom saw");
    // A bookmark entry at the start of "Tom saw", carrying the text the popup must show.
    controller->book()->fileState().addEntry(0, 0, 0, u"Where Tom looks", tom, ContentsFlag::Bookmark, -1);

    // Two characters past the bookmark still shows it; four characters past, tried below, taps
    // Nothing.
    ASSERT_TRUE(tapAt({ tom.paragraph, tom.offset + 2, 0 }));
    EXPECT_EQ(controller->lastTap().kind, Kind::Bookmark);
    EXPECT_EQ(controller->lastTap().text, u"Where Tom looks");
    EXPECT_TRUE(controller->model().popupVisible());
    EXPECT_FALSE(controller->scene().popupLines.empty());

    // The next tap, even on a link, closes the popup and does nothing else.
    const Position left = pageStart();
    ASSERT_TRUE(tapAt(found(u"[1]", 1)));
    EXPECT_EQ(controller->lastTap().kind, Kind::ClosedPopup);
    EXPECT_FALSE(controller->model().popupVisible());
    EXPECT_EQ(pageStart(), left);

    ASSERT_TRUE(tapAt({ tom.paragraph, tom.offset + 4, 0 }));
    EXPECT_EQ(controller->lastTap().kind, Kind::Nothing);
    EXPECT_FALSE(controller->model().popupVisible());

    // Any movement of the page takes a popup away.
    ASSERT_TRUE(tapAt({ tom.paragraph, tom.offset + 1, 0 }));
    ASSERT_TRUE(controller->model().popupVisible());
    controller->runCommand(command::PageForward);
    EXPECT_FALSE(controller->model().popupVisible());
}

TEST_F(TapsTest, APopupKeepsOffThePageEdges)
{
    // NotePopup set to 1 makes a note link show the note over the page instead of jumping to it.
    store().writeInt("Parameters", "NotePopup", 1);
    ASSERT_TRUE(open(book));
    // Both the short note and the long one, which fills the popup to its limits, must stay on the
    // page.
    for (const char16_t* link : { u"[1]", u"[2]" }) {
        ASSERT_TRUE(tapAt(found(link, 1)));
        ASSERT_EQ(controller->lastTap().kind, Kind::Note);
        // Ten pixels from the right and bottom edges; a popup as wide as
        // its limit (the column less 21, plus its 6 of frame) comes closer
        // on the left, but stays on the page.
        const Rect popup = controller->model().popupRect();
        EXPECT_LE(popup.right, Width - 10);
        EXPECT_LE(popup.bottom, Height - 10);
        EXPECT_LE(popup.right - popup.left, Width - 21 + 6);
        EXPECT_GE(popup.left, 0);
        EXPECT_GE(popup.top, 0);
        // A tap away from the popup closes it before the next link is tried.
        tap({ 100, 100 }); // closes it
    }
}

TEST_F(TapsTest, WithNotePopupANoteShowsOverThePageWhichStays)
{
    store().writeInt("Parameters", "NotePopup", 1);
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    ASSERT_TRUE(tapAt(found(u"[1]", 1)));
    EXPECT_EQ(controller->lastTap().kind, Kind::Note);
    // The note's title and text, up to the next note's title.
    EXPECT_EQ(controller->lastTap().text, u"1\nThe short note.\nIts second line.");
    EXPECT_TRUE(controller->model().popupVisible());
    EXPECT_EQ(pageStart(), left);
    // A popup leaves the history alone, unlike a jump.
    EXPECT_FALSE(controller->history().canGoBack());
    std::u16string shown;
    for (const LayoutLine& line : controller->scene().popupLines)
        shown += test::lineText(line) + u"|";
    // The short paragraphs fit one popup line each, so the title and two paragraphs make three
    // lines.
    EXPECT_EQ(shown, u"1|The short note.|Its second line.|");

    tap({ 100, 100 });
    EXPECT_EQ(controller->lastTap().kind, Kind::ClosedPopup);
    EXPECT_FALSE(controller->model().popupVisible());

    // A note without a title ends where the next link leads.
    ASSERT_TRUE(tapAt(found(u"[4]", 1)));
    EXPECT_EQ(controller->lastTap().text, u"A note without a title.\nIts end.");
    tap({ 100, 100 });

    // A note too long for the popup ends with dots.
    ASSERT_TRUE(tapAt(found(u"[2]", 1)));
    const auto lines = controller->scene().popupLines;
    ASSERT_FALSE(lines.empty());
    const std::u16string last = test::lineText(lines.back());
    EXPECT_TRUE(last.ends_with(u"...")) << std::string(last.begin(), last.end());
    EXPECT_EQ(pageStart(), left);
}

TEST_F(TapsTest, EscapeClosesAPopupAndDoesNothingElse)
{
    store().writeInt("Parameters", "NotePopup", 1);
    configure({ english.string() }, 0);
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    ASSERT_TRUE(tapAt(found(u"[1]", 1)));
    ASSERT_TRUE(controller->model().popupVisible());
    // 0x1B is the Escape key; keyDown reports it handled once it has closed the popup.
    EXPECT_TRUE(controller->keyDown(0x1B, false, false));
    EXPECT_FALSE(controller->model().popupVisible());
    EXPECT_FALSE(host.queue.takeFirst()) << "the dictionary-leaving command waits for the next Escape";
    EXPECT_EQ(pageStart(), left);
}

TEST_F(TapsTest, APopupsTextIsNeverSmallerThanTheInterfacesAndKeepsOffItsFrame)
{
    store().writeInt("Parameters", "NotePopup", 1);
    struct Case {
        std::int32_t interfaceSize; // pixels; 0 unknown
        int sizeDelta; // from the text's 12, the default
    };
    // The expected delta follows the interface size against the text's 12. So 15 gives 15 - 12 =
    // +3 and 11 gives -1, while 6 (which would be -6) and an unknown 0 both stay at -2.
    const Case cases[] = { { 0, -2 }, { 6, -2 }, { 11, -1 }, { 15, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interfaceSize);
        // Each case starts a fresh controller, so the interface size set below applies to a newly
        // opened book.
        start();
        controller->setInterfaceFontSize(c.interfaceSize);
        ASSERT_TRUE(open(book));
        ASSERT_TRUE(tapAt(found(u"[1]", 1)));
        const auto lines = controller->scene().popupLines;
        ASSERT_FALSE(lines.empty());
        // The first attribute of the first popup line carries the size the popup text was given.
        EXPECT_EQ(CharAttribute::sizeDelta(lines.front().attributes[0]), c.sizeDelta);
        // The lines keep the padding from the frame on every side.
        const Rect popup = controller->model().popupRect();
        std::int32_t height = 0;
        std::int32_t width = 0;
        for (const LayoutLine& line : lines) {
            height += line.height;
            std::int32_t right = line.x;
            for (std::int32_t advance : line.advances)
                right += advance;
            width = std::max(width, right);
        }
        // Height and width are the lines' extent plus, on each side, one of frame and
        // PopupPadding.
        EXPECT_EQ(popup.bottom - popup.top, height + 2 * (1 + PopupPadding));
        EXPECT_EQ(popup.right - popup.left, width + 2 * (1 + PopupPadding));
    }
    // Against a text size of 12, 40 gives 40 - 12 = 28; 100 would give 88 but stops at 31.
    EXPECT_EQ(popupSizeDelta(12, 40), 28);
    EXPECT_EQ(popupSizeDelta(12, 100), 31) << "as far as an attribute word goes";
}

TEST_F(TapsTest, APictureInANoteShowsInThePopupBetweenItsParagraphs)
{
    test::SmallPictures pictures; // 60 x 30
    // The pictures are set before the book opens, so the note's image has a source when it is laid
    // out.
    books.context.pictures = &pictures;
    store().writeInt("Parameters", "NotePopup", 1);
    const auto pictured = folder / "pictured.fb2";
    test::writeFileBytes(pictured,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<body><section><p>A pictured note<a l:href=\"#n1\" type=\"note\">[1]</a> here.</p></section></body>"
        "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>A picture below:</p>"
        "<p><image l:href=\"#vin.png\"/></p><p>And text after it.</p></section>"
        "<section id=\"n2\"><title><p>2</p></title><p>The next note.</p></section></body>"
        "<binary id=\"vin.png\" content-type=\"image/png\">AAAA</binary></FictionBook>");
    ASSERT_TRUE(open(pictured));
    ASSERT_TRUE(tapAt(found(u"[1]", 1)));
    ASSERT_EQ(controller->lastTap().kind, Kind::Note);
    // The picture adds no text: lastTap().text joins only the title and the two text paragraphs.
    EXPECT_EQ(controller->lastTap().text, u"1\nA picture below:\nAnd text after it.");

    // The text before the picture, its strips in the middle of the popup, the text after it.
    std::vector<std::u16string> order;
    std::int32_t stripHeight = 0;
    const auto lines = controller->scene().popupLines;
    const Rect popup = controller->model().popupRect();
    const std::int32_t inner = popup.right - popup.left - 2 * (1 + PopupPadding);
    // Picture strips are entered once in the order and their heights summed. Each strip is centred
    // in the popup's inner width, so a 60-pixel picture sits at (inner - 60) / 2.
    for (const LayoutLine& line : lines) {
        if (line.flags & LineFlag::PictureStrip) {
            if (order.empty() || order.back() != u"[picture]")
                order.push_back(u"[picture]");
            stripHeight += line.height;
            EXPECT_EQ(line.x, (inner - 60) / 2);
        } else {
            order.push_back(test::lineText(line));
        }
    }
    EXPECT_EQ(order, (std::vector<std::u16string> { u"1", u"A picture below:", u"[picture]", u"And text after it." }));
    EXPECT_EQ(stripHeight, 30);

    // Painted, the picture is drawn inside the popup.
    RecordingDevice painted;
    // Painting the scene into a recording device shows where the picture actually lands.
    DrawContext context(cache, painted);
    ColorTable colors;
    const ReadingView& view = controller->model();
    paintPage(context, view.geometry(), colors, controller->scene(), view.geometry().clientRect);
    std::int32_t drawn = 0;
    for (const RecordedDraw& draw : painted.draws) {
        if (draw.kind != RecordedDraw::Kind::Picture)
            continue;
        drawn += draw.rect.bottom - draw.rect.top;
        EXPECT_GE(draw.rect.left, popup.left + 1 + PopupPadding);
        EXPECT_LE(draw.rect.right, popup.right - 1 - PopupPadding);
        EXPECT_GE(draw.rect.top, popup.top + 1 + PopupPadding);
        EXPECT_LE(draw.rect.bottom, popup.bottom - 1 - PopupPadding);
    }
    // The drawn picture rows add up to the picture's 30 pixels, and none falls outside the popup's
    // padding.
    EXPECT_EQ(drawn, 30);
}

TEST_F(TapsTest, TapZonesTurnPagesAtTheSidesButNotOverALink)
{
    // UseDictionary 0 keeps the middle tap from looking a word up, and TapZones 1 turns the side
    // zones on.
    store().writeInt("Parameters", "UseDictionary", 0);
    store().writeInt("Parameters", "TapZones", 1);
    ASSERT_TRUE(open(book));
    const Position first = pageStart();
    // A tap 10 pixels from the right edge turns forward and one 10 from the left turns back, while
    // the middle leaves the page where it is.
    tap({ Width - 10, 150 });
    EXPECT_EQ(controller->lastTap().kind, Kind::PageForward);
    const Position second = pageStart();
    EXPECT_LT(first, second);
    tap({ Width / 2, 150 }); // the middle: the page's own tap
    EXPECT_EQ(pageStart(), second);
    tap({ 10, 150 });
    EXPECT_EQ(controller->lastTap().kind, Kind::PageBack);
    EXPECT_EQ(pageStart(), first);

    // A link in the left fifth is followed: a book whose paragraph starts with one.
    const auto linkFirst = folder / "link first.fb2";
    test::writeFileBytes(linkFirst,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<body><section><p><a l:href=\"#n1\" type=\"note\">[1]</a> opens this line.</p></section></body>"
        "<body name=\"notes\"><section id=\"n1\"><p>The note.</p></section></body></FictionBook>");
    ASSERT_TRUE(open(linkFirst));
    const Point at = *pointOf(found(u"[1]", 1));
    // The link must sit in the left fifth for the check to mean anything; there the link wins over
    // paging.
    ASSERT_LT(at.x, Width / 5);
    tap(at);
    EXPECT_EQ(controller->lastTap().kind, Kind::Link);
    EXPECT_EQ(pageStart().body, 1);

    // Turned with the screen: on a page rotated right the page's left is the window's top.
    ASSERT_TRUE(open(book));
    controller->runCommand(command::RotateRight);
    const Position rotated = pageStart();
    // pageToScreen maps a point near the page's right edge to window coordinates after the
    // rotation, and a tap there still turns forward.
    tap(controller->model().geometry().pageToScreen({ controller->model().geometry().pageWidth - 5, 100 }));
    EXPECT_EQ(controller->lastTap().kind, Kind::PageForward);
    EXPECT_LT(rotated, pageStart());
}

TEST_F(TapsTest, TapZonesFollowTheTouchScreenUnlessSet)
{
    // With no setting stored, tap zones follow setTouchScreen; a stored TapZones value overrides
    // it either way.
    start();
    EXPECT_FALSE(controller->tapZones());
    controller->setTouchScreen(true);
    EXPECT_TRUE(controller->tapZones());
    store().writeInt("Parameters", "TapZones", 0);
    controller->setTouchScreen(true);
    EXPECT_FALSE(controller->tapZones());
    store().writeInt("Parameters", "TapZones", 1);
    controller->setTouchScreen(false);
    EXPECT_TRUE(controller->tapZones());
}

TEST_F(TapsTest, ATappedWordShowsItsArticleAndTheBookPageIsKept)
{
    configure({ english.string() }, 0);
    ASSERT_TRUE(open(book));
    const Position left = pageStart();

    // The third letter of "house" is tapped, and the article opens in body -1, the dictionary,
    // with its headword paragraph first.
    ASSERT_TRUE(tapAt(found(u"house", 2)));
    ASSERT_EQ(controller->lastTap().kind, Kind::Word);
    EXPECT_EQ(controller->lastTap().text, u"house");
    EXPECT_EQ(pageStart().body, -1);
    EXPECT_EQ(paragraphText(pageStart()), u"house  /haus/");
    Paragraph headword;
    controller->book()->getParagraph(headword, -1, pageStart().paragraph);
    // The headword is bold, but index 8 of "house  /haus/", inside the transcription, is not.
    EXPECT_TRUE(headword.attributes[0] & CharAttribute::Bold);
    EXPECT_FALSE(headword.attributes[8] & CharAttribute::Bold);
    EXPECT_EQ(controller->lastWord(), u"house");

    // The reading position saved meanwhile is the book's page.
    controller->timerTick(ReaderTimer::Save);
    EXPECT_EQ(controller->book()->fileState().position(), left);
    EXPECT_EQ(controller->currentBookPosition(), left);

    // The dictionary-leaving command (Escape when nothing else is bound to it).
    EXPECT_TRUE(controller->keyDown(0x1B, false, false));
    // With a dictionary configured, Escape queues command::Ok, and running it returns to the
    // book's page.
    ASSERT_EQ(host.queue.takeFirst(), command::Ok);
    controller->runCommand(command::Ok);
    EXPECT_EQ(pageStart(), left);
}

TEST_F(TapsTest, ASpaceBeforeAWordLooksItUpACommaAfterItNothing)
{
    configure({ english.string() }, 0);
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    // found(u"house,", 5) aims at the comma, which starts no word, so nothing is looked up.
    ASSERT_TRUE(tapAt(found(u"house,", 5))); // the comma
    EXPECT_EQ(controller->lastTap().kind, Kind::Nothing);
    EXPECT_EQ(pageStart(), left);
    ASSERT_TRUE(tapAt(found(u" then", 0))); // the space before "then"
    EXPECT_EQ(controller->lastTap().kind, Kind::Word);
    EXPECT_EQ(controller->lastTap().text, u"then");
    EXPECT_EQ(paragraphText(pageStart()), u"then");

    // Back returns to the book. Offset 6 from the start of "rock" lands on the n of
    // "rock-'n'-roll", and the whole hyphenated word is looked up.
    controller->runCommand(command::Back);
    ASSERT_TRUE(tapAt(found(u"rock", 6)));
    EXPECT_EQ(controller->lastTap().text, u"rock-'n'-roll");
    EXPECT_EQ(paragraphText(pageStart()), u"rock-'n'-roll");
}

// The text of the lines at the top of the page that cover no character
// (what the page says above a dictionary article), a space between lines.
std::u16string headingOf(const PageFormatter& page)
{
    std::u16string text;
    for (const LayoutLine& line : page.lines()) {
        // Notice lines cover no characters and share the page's start position; the first line
        // that covers text or starts elsewhere ends the heading.
        if (line.count != 0 || line.position != page.start())
            break;
        text += (text.empty() ? u"" : u" ") + test::lineText(line);
    }
    return text;
}

TEST_F(TapsTest, AWordTheDictionaryLacksShowsTheNearestEntryAndSaysSo)
{
    configure({ english.string() }, 0);
    ASSERT_TRUE(open(book));
    const Position left = pageStart();
    struct Case {
        std::u16string_view tapped; // its first letter is tapped
        std::u16string_view notice;
        std::u16string_view article; // its first line, shown below the notice
    };
    // A missing word gets a notice naming the entry shown below it; a word the dictionary has gets
    // no notice.
    const Case cases[] = {
        { u"saw", u"Not found: saw — nearest: rock-'n'-roll", u"rock-'n'-roll" },
        { u"and", u"Not found: and — nearest: house", u"house  /haus/" }, // before the first headword
        { u"house", u"", u"house  /haus/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tapped.begin(), c.tapped.end()));
        ASSERT_TRUE(tapAt(found(c.tapped)));
        ASSERT_EQ(controller->lastTap().kind, Kind::Word);
        EXPECT_EQ(controller->lastTap().notice, c.notice);
        const PageFormatter& page = *controller->model().formatter();
        EXPECT_EQ(headingOf(page), c.notice);
        EXPECT_EQ(paragraphText(pageStart()), c.article);
        // The first line with text of the page's own is the article's.
        auto first = std::find_if(page.lines().begin(), page.lines().end(), [](const LayoutLine& line) { return line.count > 0; });
        ASSERT_NE(first, page.lines().end());
        EXPECT_EQ(test::lineText(*first), c.article);
        if (!c.notice.empty()) {
            // A tap on the notice is a tap on nothing.
            const Position shown = pageStart();
            // Twenty pixels in and half the first line down lands on the notice itself.
            tap(controller->model().geometry().pageToScreen({ 20, page.lines().front().height / 2 }));
            EXPECT_EQ(controller->lastTap().kind, Kind::Nothing);
            EXPECT_EQ(pageStart(), shown);
        }
        // Back after each case restores the story page, so every lookup starts from the same
        // place.
        controller->runCommand(command::Back);
        ASSERT_EQ(pageStart(), left);
    }

    // A word typed on the article's page goes to its entry without the notice.
    ASSERT_TRUE(tapAt(found(u"saw")));
    ASSERT_FALSE(headingOf(*controller->model().formatter()).empty());
    // Typing "rock" on the notice page finds rock-'n'-roll, and the new page has no notice above
    // it.
    controller->typeText(u"rock", false);
    EXPECT_EQ(paragraphText(pageStart()), u"rock-'n'-roll");
    EXPECT_EQ(headingOf(*controller->model().formatter()), u"");
}

TEST_F(TapsTest, AStressedWordIsLookedUpWholeWithoutItsMark)
{
    configure({ english.string() }, 0);
    ASSERT_TRUE(open(book));
    // Tapped on the letters after the mark: once the word was cut there.
    ASSERT_TRUE(tapAt(found(u"щая")));
    ASSERT_EQ(controller->lastTap().kind, Kind::Word);
    // The stress mark U+0301 is dropped from the word, and the article shown is the lowercase
    // headword.
    EXPECT_EQ(controller->lastTap().text, u"Настоящая");
    EXPECT_EQ(controller->lastWord(), u"Настоящая");
    EXPECT_EQ(paragraphText(pageStart()), u"настоящая");
}

TEST_F(TapsTest, ChoosingAnotherDictionaryLooksTheLastWordUpInIt)
{
    configure({ english.string(), other.string() }, 0);
    ASSERT_TRUE(open(book));
    ASSERT_TRUE(tapAt(found(u"house", 1)));
    // The article's second paragraph holds the translation, here from the English dictionary.
    ASSERT_EQ(paragraphText({ pageStart().paragraph + 1, 0, -1 }), u"дом");

    // DictionaryFirst + 1 chooses the second configured dictionary; the choice is saved and the
    // last word is looked up in it.
    controller->runCommand(command::DictionaryFirst + 1);
    EXPECT_EQ(loadDictionaryList(store()).current, 1);
    EXPECT_EQ(pageStart().body, -1);
    EXPECT_EQ(paragraphText({ pageStart().paragraph + 1, 0, -1 }), u"maison");
    // The pages of the other dictionary are gone from the history; the book's stays.
    for (const Position& entry : controller->history().entries())
        EXPECT_GE(entry.body, 0);
    EXPECT_TRUE(controller->history().canGoBack());

    // Choosing the same one again changes nothing.
    const Position shown = pageStart();
    // Choosing the current dictionary again neither moves the page nor reports anything.
    controller->runCommand(command::DictionaryFirst + 1);
    EXPECT_EQ(pageStart(), shown);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(TapsTest, TheDictionaryShowsFromItsStartAndSurvivesAnotherBook)
{
    configure({ english.string() }, 0);
    ASSERT_TRUE(open(book));
    // showDictionary opens the dictionary at its first paragraph, in body -1.
    ASSERT_TRUE(controller->showDictionary());
    EXPECT_EQ(pageStart(), (Position { 0, 0, -1 }));
    // Opening the book again clears the history, yet the configured dictionary still answers taps.
    ASSERT_TRUE(open(book));
    EXPECT_FALSE(controller->history().canGoBack());
    ASSERT_TRUE(tapAt(found(u"Tom")));
    EXPECT_EQ(controller->lastTap().kind, Kind::Word);
    EXPECT_EQ(paragraphText(pageStart()), u"Tom");
}

TEST_F(TapsTest, ADictionaryThatCannotBeShownSaysWhy)
{
    ASSERT_TRUE(open(book));
    // No dictionary is configured yet, so showDictionary fails and the host gets the first
    // message.
    EXPECT_FALSE(controller->showDictionary());
    const std::string missing = (folder / "missing.dicq").string();
    // The current index 1 points at a file that does not exist; showDictionary and then a word tap
    // each report it.
    configure({ english.string(), missing }, 1);
    EXPECT_FALSE(controller->showDictionary());
    // A tap on a word with the same list reports the same, and the page stays.
    const Position left = pageStart();
    ASSERT_TRUE(tapAt(found(u"house", 1)));
    EXPECT_EQ(pageStart(), left);
    EXPECT_EQ(host.messages, (std::vector<std::string> {
        "No dictionaries found. Please add at least one in Options->Dictionaries",
        missing + ": File not found",
        missing + ": File not found",
    }));

    // The configuring command opens one dialog through the host.
    controller->runCommand(command::ConfigureDictionaries);
    EXPECT_EQ(host.dialogs, 1);
}

}
}
