// A book with a real dictionary attached, as the reading view attaches one.

#include "dictionary/DictionaryDocument.h"
#include "reading/Book.h"
#include "tests/dictionary/DictionaryFixtures.h"
#include "tests/support/DocumentTestContext.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(BookDictionaryTest, WordsLeadIntoBodyMinusOne)
{
    test::TemporaryFolder folder;
    auto path = test::writeDicq(folder, "en.dicq",
        test::dicqOf({ { u"book", "book  /buk/\nкнига" }, { u"read", "read  /ri:d/\nчитать" } }));
    std::string message;
    auto dictionary = openDictionaryDocument(path.string(), message, {});
    ASSERT_TRUE(dictionary) << message;
    test::DocumentTestContext context;
    auto book = Book::open(context.context, "NUL");
    ASSERT_TRUE(book);
    book->attachDictionary(dictionary.get());

    Position position;
    ASSERT_TRUE(book->lookupWord(u"reading", position));
    EXPECT_EQ(position, (Position { 3, 0, -1 }));
    EXPECT_EQ(book->paragraphCount(-1), 6);
    EXPECT_EQ(book->paragraphText(-1, 3), u"read  /ri:d/");
    EXPECT_EQ(book->paragraphText(-1, 4), u"читать");
    // The empty line after an entry is handed out as one space, like every empty paragraph.
    EXPECT_EQ(book->paragraphText(-1, 5), u" ");
    Paragraph headword;
    book->getParagraph(headword, -1, 0);
    EXPECT_EQ(headword.attributes[3] & CharAttribute::Bold, CharAttribute::Bold);
    EXPECT_EQ(headword.attributes[4] & CharAttribute::Bold, 0);
    book->attachDictionary(nullptr);
}

}
}
