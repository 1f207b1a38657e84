/*
 * Checks what Book adds on top of the document it wraps, using FakeDocument, which serves fixed
 * paragraph texts and records which body each call received. Book turns an empty paragraph into
 * one space and trims the text and attribute arrays to the paragraph's length. While a dictionary
 * is attached, Book sends body -1 to that dictionary instead of to its own document, and passes
 * other bodies through.
 */
#include "reading/Book.h"

#include "tests/support/DocumentTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zelbo {
namespace {

// A document with given paragraph texts and a one-word vocabulary, which
// records the body index each call received.
class FakeDocument final : public Document {
public:
    FakeDocument(std::vector<std::u16string> paragraphs, std::u16string word = {})
        : m_paragraphs(std::move(paragraphs))
        , m_word(std::move(word))
    {
    }

    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) override
    {
        lastBody = body;
        out = Paragraph {};
        // Out of range gives a default paragraph with no text, which Book must still turn into one
        // space.
        if (index < 0 || index >= paragraphCount(body))
            return;
        const auto& text = m_paragraphs[static_cast<std::size_t>(index)];
        // `spare` unused elements after the text, as a loader that wrote fewer
        // characters than it allocated leaves them.
        out.text = SharedArray<char16_t>(text.size() + spare);
        std::copy(text.begin(), text.end(), out.text.begin());
        out.attributes = SharedArray<std::uint16_t>(text.size() + spare);
        out.length = static_cast<std::int32_t>(text.size());
        out.firstLineIndent = 3;
    }
    std::int32_t paragraphCount(std::int32_t) const override { return static_cast<std::int32_t>(m_paragraphs.size()); }
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const override
    {
        lastBody = body;
        if (index < 0 || index >= paragraphCount(body))
            return 0;
        return static_cast<std::int32_t>(m_paragraphs[static_cast<std::size_t>(index)].size());
    }
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override
    {
        lastBody = body;
        std::int32_t start = 0;
        // Sum of the earlier paragraphs' lengths: for one, empty and three, the start of index 2
        // is 3 + 0 = 3.
        for (std::int32_t i = 0; i < index && i < paragraphCount(body); ++i)
            start += paragraphLength(body, i);
        return start;
    }
    std::int32_t bodyLength(std::int32_t body) const override { return paragraphStart(body, paragraphCount(body)); }
    std::int32_t paragraphAt(std::int32_t body, std::int32_t) const override
    {
        lastBody = body;
        // A fixed answer, so a test can tell which document the call reached.
        return 77;
    }
    bool lookupWord(std::u16string_view word, Position& out) override
    {
        if (m_word.empty() || word != m_word)
            return false;
        // The last field is 0 here; after a dictionary hit, Book is expected to hand it out as -1.
        out = Position { 2, 0, 0 };
        return true;
    }
    std::int32_t format() const override { return 0; }
    std::int32_t encoding() const override { return 0; }

    // Starts at 99, a body no test uses, so a call that never arrived stays visible.
    mutable std::int32_t lastBody { 99 };
    std::size_t spare { 0 };

private:
    std::vector<std::u16string> m_paragraphs;
    std::u16string m_word;
};

std::u16string textOf(const Paragraph& paragraph)
{
    return std::u16string(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
}

TEST(BookTest, HandsOutAnEmptyParagraphAsOneSpace)
{
    test::DocumentTestContext context;
    auto book = Book::forDocument(context.context, std::make_unique<FakeDocument>(std::vector<std::u16string> { u"one", u"", u"three" }), "x");
    struct Case {
        std::int32_t index;
        std::u16string text;
        std::int32_t length;
    };
    const Case cases[] = {
        { 0, u"one", 3 },
        { 1, u" ", 1 },
        { 2, u"three", 5 },
        { 3, u" ", 1 }, // out of range: the document gives an empty paragraph
    };
    for (const Case& c : cases) {
        Paragraph paragraph;
        book->getParagraph(paragraph, 0, c.index);
        EXPECT_EQ(textOf(paragraph), c.text) << c.index;
        ASSERT_EQ(paragraph.length, c.length);
        // The attributes shrink with the text, down to a single zero element for the space.
        EXPECT_EQ(paragraph.attributes.size(), static_cast<std::size_t>(c.length));
        EXPECT_EQ(paragraph.attributes[0], 0);
        EXPECT_EQ(book->paragraphLength(0, c.index), c.length);
    }
    EXPECT_EQ(book->paragraphStart(0, 2), 3) << "starts are passed through unchanged";
}

TEST(BookTest, HandsOutArraysOfExactlyTheParagraphsLength)
{
    auto document = std::make_unique<FakeDocument>(std::vector<std::u16string> { u"words" });
    // Four unused elements follow the text, so the document's arrays are 9 long; Book must cut
    // them to 5.
    document->spare = 4;
    test::DocumentTestContext context;
    auto book = Book::forDocument(context.context, std::move(document), "x");
    Paragraph paragraph;
    book->getParagraph(paragraph, 0, 0);
    EXPECT_EQ(textOf(paragraph), u"words");
    EXPECT_EQ(paragraph.text.size(), 5u) << "line breaking ends a paragraph at its text's size";
    EXPECT_EQ(paragraph.attributes.size(), 5u);
}

TEST(BookTest, BodyMinusOneMeansTheDictionaryOnlyWhileOneIsAttached)
{
    // Ownership passes to the Book; the dictionary lives on the stack, is attached by pointer, and
    // is detached before it goes out of scope.
    FakeDocument* own = new FakeDocument({ u"book" });
    test::DocumentTestContext context;
    auto book = Book::forDocument(context.context, std::unique_ptr<Document>(own), "x");
    FakeDocument dictionary({ u"dictionary", u"entry" }, u"word");

    Paragraph paragraph;
    // Without a dictionary, body -1 reaches the book's own document.
    book->getParagraph(paragraph, -1, 0);
    EXPECT_EQ(textOf(paragraph), u"book");
    Position position { 5, 6, 0 };
    // A failed lookup leaves the position as it was.
    EXPECT_FALSE(book->lookupWord(u"word", position));
    EXPECT_EQ(position, (Position { 5, 6, 0 }));

    book->attachDictionary(&dictionary);
    book->getParagraph(paragraph, -1, 0);
    EXPECT_EQ(textOf(paragraph), u"dictionary");
    EXPECT_EQ(book->paragraphCount(-1), 2);
    // 77 comes from the dictionary, which also received -1 unchanged as its body.
    EXPECT_EQ(book->paragraphAt(-1, 3), 77);
    EXPECT_EQ(dictionary.lastBody, -1);
    book->getParagraph(paragraph, 0, 0);
    EXPECT_EQ(textOf(paragraph), u"book");

    EXPECT_FALSE(book->lookupWord(u"other", position));
    EXPECT_EQ(position, (Position { 5, 6, 0 }));
    EXPECT_TRUE(book->lookupWord(u"word", position));
    // The dictionary's {2, 0, 0} comes back with its last field set to -1.
    EXPECT_EQ(position, (Position { 2, 0, -1 }));

    book->attachDictionary(nullptr);
    // After detaching, body -1 goes to the book's own document again.
    book->getParagraph(paragraph, -1, 0);
    EXPECT_EQ(textOf(paragraph), u"book");
}

}
}
