// "Find...", "Find next" and the search step of the reading view.

#include "view/CommandIds.h"
#include "view/ReaderController.h"
#include "platform/Locale.h"
#include "reading/Book.h"
#include "reading/TextSearch.h"
#include "tests/view/ViewFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

// Drives Find and Find next through the controller with a fake host: the host's onFind fills the
// dialog's request, and the commands the controller queues on the host are then run here.
class FindTest : public test::TapFixture {
protected:
    // A book of `count` paragraphs "Paragraph N" and twelve words; the
    // paragraphs given in `special` hold their text instead.
    void openBook(int count, const std::map<int, std::u16string>& special)
    {
        start();
        auto document = std::make_unique<test::FakeDocument>();
        for (int i = 0; i < count; ++i) {
            // Special paragraphs replace the generated text entirely, so match offsets are exactly
            // those in the given strings, such as "needle" at offset 2 of paragraph 3.
            if (auto it = special.find(i); it != special.end()) {
                document->add(it->second);
                continue;
            }
            // Ordinary paragraphs read "Paragraph N word0 ... word11", which holds neither
            // "needle" nor "haystack", so only special paragraphs can match.
            std::u16string text = u"Paragraph " + toUtf16(std::to_string(i));
            for (int w = 0; w < 12; ++w)
                text += u" word" + toUtf16(std::to_string(w));
            document->add(text);
        }
        controller->setBook(Book::forDocument(books.context, std::move(document), "find.txt"));
    }

    // What "Find..." does once its dialog confirms the text.
    void find(std::u16string text, bool matchCase = false)
    {
        // The lambda captures text and matchCase by reference; it is called while the Find command
        // below runs, before this function returns.
        host.onFind = [&](FindRequest& request) {
            request = { text, matchCase };
            return true;
        };
        controller->runCommand(command::Find);
        // Find leaves its search on the host queue; nothing is selected until the queue is
        // drained.
        runQueued();
    }
    void runQueued()
    {
        while (auto id = host.queue.takeFirst())
            controller->runCommand(*id);
    }
    bool findNextEnabled() const { return controller->commandState(command::FindNext)->enabled; }

    // Widens each byte to one UTF-16 unit, which is enough for the ASCII digits passed here.
    static std::u16string toUtf16(const std::string& text) { return { text.begin(), text.end() }; }
};

TEST_F(FindTest, FindStartsAtTheBodysStartAndFindNextWalksToTheLastMatch)
{
    openBook(60, { { 3, u"A needle in paragraph three." }, { 7, u"Another needle here." } });
    EXPECT_FALSE(findNextEnabled());
    // Starting from paragraph 40 shows that the search begins at the body's start, not at the page
    // shown.
    goTo({ 40, 0, 0 });
    const Position farInside = pageStart();

    find(u"needle");
    EXPECT_EQ(controller->selection().start, (Position { 3, 2, 0 }));
    EXPECT_EQ(controller->selection().length, 6);
    EXPECT_LE(pageStart(), (Position { 3, 2, 0 }));
    // The jump from far inside the book can be taken back.
    ASSERT_EQ(controller->history().entries().size(), 1u);
    EXPECT_EQ(controller->history().entries().back(), farInside);
    EXPECT_TRUE(findNextEnabled());

    // Paragraph 7 is on the page shown: selected where it is, no new entry.
    const Position shown = pageStart();
    // "needle" sits at offset 8 of "Another needle here."; since that paragraph is already on the
    // page, neither the page nor the history changes.
    controller->runCommand(command::FindNext);
    EXPECT_EQ(controller->selection().start, (Position { 7, 8, 0 }));
    EXPECT_EQ(pageStart(), shown);
    EXPECT_EQ(controller->history().entries().size(), 1u);
    EXPECT_EQ(host.beeps, 0);

    // Past the last match there is one beep, the selection is cleared and Find next is disabled,
    // while the page stays put.
    controller->runCommand(command::FindNext);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(controller->selection().length, 0);
    EXPECT_FALSE(findNextEnabled());
    EXPECT_EQ(pageStart(), shown);
    EXPECT_EQ(host.waitCursor, 0);
}

TEST_F(FindTest, NothingFoundIsSaidInTheTypedInputBoxForTwoSeconds)
{
    openBook(30, { { 5, u"The needle." } });
    find(u"haystack");
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(controller->entryBoxVisible());
    // A miss shows "Not found" in the entry box until the EntryBox timer fires.
    EXPECT_EQ(controller->scene().entryText, u"Not found");
    controller->timerTick(ReaderTimer::EntryBox);
    EXPECT_FALSE(controller->entryBoxVisible());
    EXPECT_EQ(controller->scene().entryText, u"");

    // Typing replaces it; a search that finds hides it.
    find(u"haystack");
    // Typed input replaces the notice in the box.
    controller->typeText(u"1", false);
    EXPECT_EQ(controller->scene().entryText, u"1");
    controller->typeText(u"\t", false);
    find(u"haystack");
    // A search that finds selects its match and hides the box, even after misses.
    find(u"needle");
    EXPECT_EQ(controller->selection().length, 6);
    EXPECT_FALSE(controller->entryBoxVisible());
}

TEST_F(FindTest, CaseMattersOnlyWithMatchCase)
{
    openBook(30, { { 5, u"The Needle and the NEEDLE." } });
    struct Case {
        std::u16string pattern;
        bool matchCase;
        std::vector<std::int32_t> offsets; // in paragraph 5, in order
    };
    const Case cases[] = {
        { u"NEEDLE", false, { 4, 19 } },
        { u"needle", false, { 4, 19 } },
        { u"Needle", true, { 4 } },
        { u"NEEDLE", true, { 19 } },
        { u"needle", true, {} },
    };
    // Collects each selected offset until a beep, an empty selection or a disabled Find next.
    // "Needle" at 4 and "NEEDLE" at 19 are both visited only when case is ignored.
    for (const auto& c : cases) {
        host.beeps = 0;
        find(c.pattern, c.matchCase);
        std::vector<std::int32_t> visited;
        while (host.beeps == 0 && controller->selection().length > 0) {
            EXPECT_EQ(controller->selection().start.paragraph, 5);
            visited.push_back(controller->selection().start.offset);
            controller->runCommand(command::FindNext);
            if (!findNextEnabled())
                break;
        }
        EXPECT_EQ(visited, c.offsets) << "match case " << c.matchCase;
        EXPECT_EQ(host.beeps, 1);
        // The dialog offers the text as kept, lowered when case is ignored.
        EXPECT_EQ(controller->findPattern(), c.matchCase ? c.pattern : lowercase(c.pattern));
    }
}

TEST_F(FindTest, TextBrokenAcrossTwoParagraphsIsNotFound)
{
    // "one" ends one paragraph and "paragraph" starts the next, and a match never spans two
    // paragraphs.
    openBook(20, { { 2, u"the end of one" }, { 3, u"paragraph and the next" } });
    find(u"one paragraph");
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(controller->selection().length, 0);
    EXPECT_FALSE(findNextEnabled());
    // An empty text or Cancel in the dialog changes nothing.
    host.onFind = [](FindRequest& request) {
        request.text.clear();
        return true;
    };
    // Neither an emptied request nor a null onFind queues anything, and the last search's pattern
    // stays "one paragraph".
    controller->runCommand(command::Find);
    host.onFind = nullptr;
    controller->runCommand(command::Find);
    EXPECT_FALSE(host.queue.takeFirst());
    EXPECT_EQ(controller->findPattern(), u"one paragraph");
}

TEST_F(FindTest, AnotherBookStopsFindNext)
{
    openBook(20, { { 4, u"a needle and a needle" } });
    find(u"needle");
    ASSERT_TRUE(findNextEnabled());
    // Setting another book disables Find next, even though the new book holds the pattern.
    controller->setBook(Book::forDocument(books.context, std::make_unique<test::FakeDocument>(
        std::vector<test::FakeDocument::Entry> { { u"needle", 0, {} } }), "other.txt"));
    EXPECT_FALSE(findNextEnabled());
}

// searchText returns the leftmost match at or after start, or -1, and each case is checked against
// std::u16string_view::find; a negative start behaves as 0.
TEST(KnuthMorrisPrattTest, FindsTheLeftmostMatchAtOrAfterTheStart)
{
    struct Case {
        std::u16string_view text;
        std::u16string_view pattern;
        std::int32_t start;
        std::int32_t found;
    };
    // Covers a partial match that must fall back ("abcabd" found at 3), overlapping matches ("aba"
    // from 1 found at 2), and a surrogate pair counting as two units.
    const Case cases[] = {
        { u"abcabcabd", u"abcabd", 0, 3 },
        { u"aaaaab", u"aaab", 0, 2 },
        { u"abababa", u"aba", 0, 0 },
        { u"abababa", u"aba", 1, 2 },
        { u"abababa", u"aba", 5, -1 },
        { u"abc", u"abcd", 0, -1 },
        { u"", u"a", 0, -1 },
        { u"xyz", u"z", -4, 2 },
        { u"кошка и мышка", u"шка", 5, 10 },
        { u"ab\U0001F600cd", u"\U0001F600", 0, 2 },
    };
    for (const auto& c : cases) {
        // The table holds one entry per pattern unit plus one, starting at -1; an empty pattern
        // gives an empty table and never matches.
        const auto failure = failureTable(c.pattern);
        ASSERT_EQ(failure.size(), c.pattern.size() + 1);
        EXPECT_EQ(failure[0], -1);
        EXPECT_EQ(searchText(c.text, c.pattern, failure, c.start), c.found)
            << std::string(c.pattern.begin(), c.pattern.end()) << " from " << c.start;
        // Against the plain search of the library.
        const auto expected = c.text.find(c.pattern, static_cast<std::size_t>(std::max(c.start, 0)));
        EXPECT_EQ(c.found, expected == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(expected));
    }
    EXPECT_TRUE(failureTable(u"").empty());
    EXPECT_EQ(searchText(u"abc", u"", {}, 0), -1);
}

TEST(KnuthMorrisPrattTest, CaseFoldingKeepsOffsets)
{
    // U+0130 lowers to two units with the full mapping; offsets after it
    // must still be the paragraph's.
    std::u16string lowered;
    // The input is 15 units and so is the lowered copy, with U+0130 giving a single 'i', so
    // "needle" stays at offset 9 as in the input.
    lowercaseKeepingOffsets(u"\u0130STANBUL NEEDLE", lowered);
    ASSERT_EQ(lowered.size(), 15u);
    EXPECT_EQ(lowered[0], u'i');
    EXPECT_EQ(lowered.substr(9), u"needle");
    lowercaseKeepingOffsets(u"НАТАША Ростова", lowered);
    EXPECT_EQ(lowered, u"наташа ростова");
}

}
}
