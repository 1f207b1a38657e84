// The name a bookmark gets when its text is left blank.

#include "view/BookmarkText.h"
#include "view/CommandIds.h"
#include "view/ReaderController.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "tests/view/ViewFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(BookmarkTextTest, BlankTextsAreSpacesAndLineBreaksOnly)
{
    // The blanks include a no-break space, a line separator and a soft hyphen, so text that shows
    // nothing counts as blank.
    for (std::u16string_view blank : { u"", u"\n", u"\r\n", u"  \t\n ", u"\u00A0\u2028", u"\u00AD" })
        EXPECT_TRUE(isBlankBookmarkText(blank));
    for (std::u16string_view text : { u"x", u"\n.\n", u" note" })
        EXPECT_FALSE(isBlankBookmarkText(text));
}

TEST(BookmarkTextTest, FirstWordsStopAtEightWordsOrSixtyCharacters)
{
    const std::u16string long70(70, u'x');
    struct Case {
        std::u16string text;
        std::u16string words;
    };
    // "short " plus 58 y's runs to 64 characters, so the long word is dropped. Fifty-nine z's plus
    // a two-unit emoji would reach 61, and cutting at 60 would split the pair, so the result stops
    // at 59.
    const Case cases[] = {
        { u"", u"" },
        { u"  \n ", u"" },
        { u"One", u"One" },
        { u"  Two\n\nlines  ", u"Two lines" },
        { u"one two three four five six seven eight nine ten", u"one two three four five six seven eight" },
        // Soft hyphens show nothing, and split no word.
        { u"hy\u00ADphen\u00ADated word", u"hyphenated word" },
        // A word past sixty characters is left out; a first one is cut.
        { u"short " + std::u16string(58, u'y'), u"short" },
        { long70 + u" more", std::u16string(60, u'x') },
        // Never half of a surrogate pair.
        { std::u16string(59, u'z') + u"\U0001F600", std::u16string(59, u'z') },
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstWords(c.text), c.words) << std::string(c.text.begin(), c.text.end());
}

class BlankBookmarkTest : public test::TapFixture {
protected:
    void SetUp() override
    {
        book = folder / "marks.txt";
        // The book opens with an empty line and a spaces-only line, so the first words come from
        // the third line.
        std::string text = "\n   \nThe first words of this page run on for a while longer.\n";
        for (int i = 0; i < 60; ++i)
            text += "Paragraph " + std::to_string(i) + " of the book with words enough.\n";
        test::writeFileBytes(book, text);
    }

    // Scripts the dialog to accept typed, then returns the newest entry's title, or an empty
    // string if there is none.
    std::u16string addBookmark(std::u16string typed)
    {
        host.onBookmark = [typed](std::u16string& text) {
            text = typed;
            return true;
        };
        controller->runCommand(command::AddBookmark);
        const FileState& contents = controller->book()->fileState();
        EXPECT_GT(contents.entryCount(), 0);
        return contents.entryCount() > 0 ? contents.entryTitle(contents.entryCount() - 1, nullptr) : u"";
    }

    test::TemporaryFolder folder;
    std::filesystem::path book;
};

TEST_F(BlankBookmarkTest, ABlankTextTakesThePagesFirstWordsPastEmptyLines)
{
    ASSERT_TRUE(open(book));
    // Eight words are taken past the two blank lines: "The first words of this page run on".
    EXPECT_EQ(addBookmark(u"\n"), u"The first words of this page run on");
    // What was typed stays as typed.
    goTo({ 30, 0, 0 });
    EXPECT_EQ(addBookmark(u"  my note\n"), u"  my note\n");
}

TEST_F(BlankBookmarkTest, ABlankTextTakesTheSelectionsFirstWords)
{
    ASSERT_TRUE(open(book));
    goTo({ 10, 0, 0 });
    // The selection runs from "of the book" on paragraph 10 to three characters into "enough",
    // which yields the trailing "eno".
    const auto from = findOnPage(u"of the book", 0);
    const auto to = findOnPage(u"enough", 3);
    ASSERT_TRUE(from && to);
    const Point down = *pointOf(*from);
    const Point up = *pointOf(*to);
    controller->stylusDown(down);
    controller->stylusMove(up);
    controller->stylusUp(up);
    ASSERT_GT(controller->selection().length, 0);
    EXPECT_EQ(addBookmark(u""), u"of the book with words eno");
    // The blank-text bookmark sits at the selection's start and is the file's only entry.
    EXPECT_EQ(controller->book()->fileState().entryPosition(0), *from);
}

}
}
