/*
 * Checks the paragraph view that DictionaryDocument gives of a DICq file. SetUp writes four
 * entries through the fixtures and opens them with openDictionaryDocument. The tests then read
 * body 0 line by line and look words up. Each article line becomes a paragraph, an empty paragraph
 * follows every entry, and paragraphs are one unit long in the body's numbering, so paragraphStart
 * and paragraphAt return the line number itself within range.
 */
#include "dictionary/DictionaryDocument.h"

#include "tests/dictionary/DictionaryFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

std::u16string textOf(const Paragraph& paragraph)
{
    // Takes exactly length units from text, so nothing past the paragraph's end is compared.
    return std::u16string(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
}

// The bold characters of a paragraph as a string of '*' and '.'.
std::string boldMap(const Paragraph& paragraph)
{
    std::string map;
    for (std::int32_t i = 0; i < paragraph.length; ++i)
        map += paragraph.attributes[static_cast<std::size_t>(i)] & CharAttribute::Bold ? '*' : '.';
    return map;
}

class DictionaryDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto path = test::writeDicq(m_folder, "doc.dicq",
            test::dicqOf({ { u"book", "book  /buk/\nкнига\n  1. a book\n    indented more" }, { u"cat", "cat" },
                { u"dog", "dog /dɒg/ n." }, { u"ink", "ink  ink" } }));
        std::string message;
        m_document = openDictionaryDocument(path.string(), message, {});
        ASSERT_TRUE(m_document) << message;
    }

    test::TemporaryFolder m_folder;
    std::unique_ptr<DictionaryDocument> m_document;
};

TEST_F(DictionaryDocumentTest, LinesAreParagraphsWithTheHeadwordBold)
{
    struct Case {
        std::u16string text;
        std::string bold;
    };
    // The headword is bold up to the first pair of spaces, and a line without such a pair is bold
    // throughout. Leading spaces come back as U+00A0, so a layout pass cannot collapse them.
    const Case lines[] = {
        { u"book  /buk/", "****......." }, // the headword, two spaces, a transcription
        { u"книга", "....." },
        { u"\u00A0\u00A01. a book", "..........." }, // indentation survives layout
        { u"\u00A0\u00A0\u00A0\u00A0indented more", "................." },
        { u"", "" }, // after every entry
        { u"cat", "***" }, // a line holding only the headword
        { u"", "" },
        { u"dog /dɒg/ n.", "************" }, // no pair of spaces: all of it
        { u"", "" },
        { u"ink  ink", "***....." },
        { u"", "" },
    };
    ASSERT_EQ(m_document->paragraphCount(0), static_cast<std::int32_t>(std::size(lines)));
    EXPECT_EQ(m_document->bodyLength(0), m_document->paragraphCount(0));
    for (std::int32_t line = 0; line < static_cast<std::int32_t>(std::size(lines)); ++line) {
        SCOPED_TRACE(line);
        Paragraph paragraph;
        m_document->getParagraph(paragraph, 0, line);
        EXPECT_EQ(textOf(paragraph), lines[line].text);
        EXPECT_EQ(boldMap(paragraph), lines[line].bold);
        EXPECT_EQ(paragraph.flags, 0);
        EXPECT_EQ(paragraph.firstLineIndent, 0);
        EXPECT_EQ(m_document->paragraphLength(0, line), static_cast<std::int32_t>(lines[line].text.size()));
        EXPECT_EQ(m_document->paragraphStart(0, line), line);
        EXPECT_EQ(m_document->paragraphAt(0, line), line);
    }
    // There are 11 paragraphs, so 11 and -1 both give an empty paragraph. paragraphStart clamps -5
    // to 0 and 99 to 11, and paragraphAt gives 0 for 12.
    Paragraph outside;
    m_document->getParagraph(outside, 0, 11);
    EXPECT_EQ(outside.length, 0);
    m_document->getParagraph(outside, 0, -1);
    EXPECT_EQ(outside.length, 0);
    EXPECT_EQ(m_document->paragraphStart(0, -5), 0);
    EXPECT_EQ(m_document->paragraphStart(0, 99), 11);
    EXPECT_EQ(m_document->paragraphAt(0, 11), 11);
    EXPECT_EQ(m_document->paragraphAt(0, 12), 0);
}

TEST_F(DictionaryDocumentTest, LookupGivesTheEntrysFirstLine)
{
    struct Case {
        std::u16string word;
        std::int32_t line;
        int kind; // what answer() tells of the entry
        std::u16string headword;
    };
    const Case cases[] = {
        { u"books", 0, LookupKind::Exact, u"book" }, // a stem
        { u"Cat", 5, LookupKind::Exact, u"cat" },
        { u"dogs", 7, LookupKind::Exact, u"dog /dɒg/ n." },
        { u"aardvark", 0, LookupKind::BeforeFirst, u"book" },
        { u"inks", 9, LookupKind::Exact, u"ink" },
        { u"cow", 5, LookupKind::Nearest, u"cat" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
        // The position starts with non-zero values to show that lookupWord overwrites all three
        // fields.
        Position position { 3, 4, 5 };
        ASSERT_TRUE(m_document->lookupWord(c.word, position));
        EXPECT_EQ(position, (Position { c.line, 0, 0 }));
        const auto answer = m_document->answer(c.word);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->position, position);
        EXPECT_EQ(answer->kind, c.kind);
        EXPECT_EQ(answer->headword, c.headword);
    }
    EXPECT_EQ(m_document->bodyCount(), 1);
    EXPECT_EQ(m_document->format(), -1);
}

}
}
