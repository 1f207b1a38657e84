#pragma once

#include "document/ElementStyle.h"
#include "document/StylesheetReader.h"
#include "document/XmlDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Turns the parser's events into the document's tables for one load. Every
// element is looked up in the style table, and the flags of its row say what
// it makes: bodies and their sentinels, paragraph records with the formatting
// in force at their end, links, ids, binaries, contents entries of section
// titles, the description's lines. Character data becomes text runs under
// the whitespace rules: whitespace at both ends of a paragraph is dropped,
// every inner stretch of it counts as one space, and a space between two
// differently formatted texts takes the formatting of the text before it.
// Names and attributes arrive resolved by XmlNamespaces
// (UTF-8, the namespace and the local name separated by '|').
class XmlDocument::Builder {
public:
    explicit Builder(XmlDocument& document);

    void startElement(const char* name, const char** attributes);
    // The same with the row given rather than looked up by name: an element
    // whose formatting its book's own styles set. The row must stay where it
    // is until the element ends.
    void startElementWith(const ElementStyle& row, const char* name, const char** attributes);
    void endElement(const char* name);
    void characterData(std::string_view text);
    void startCdata() { m_flags |= RunFlag::InCdata; }
    void endCdata() { m_flags &= ~RunFlag::InCdata; }
    // After the last event: adds the "#Description" body when the book has
    // any body.
    void finish();

    // Whether a body has begun and holds text: a book whose XML breaks after
    // that point is shown up to the break.
    bool hasBodyText() const;
    // After a parse error: ends every element still open, as if the book
    // ended where it broke, so the tables are whole.
    void closeOpenElements();

    // Paragraphs that close without text leave no record (an empty line in
    // a FictionBook, nothing in an HTML page).
    void setDropEmptyParagraphs(bool drop) { m_dropEmptyParagraphs = drop; }
    bool paragraphOpen() const { return m_openParagraphs > 0; }
    // The formatting in force.
    const FormatState& format() const { return m_format; }
    // Whether the open paragraph holds any character yet.
    bool paragraphHasText() const { return m_openParagraphs > 0 && m_paraChars > 0; }

    // What a load may go back to when a part of a book read by one parser
    // has to be read again by another: taken with no element of the part
    // open, it drops every record made after it.
    struct Checkpoint {
        std::uint32_t runs, paragraphs, links, binaries, texts, targets, wideSpans;
        std::int32_t offset;
        std::uint32_t flags;
        std::size_t openRows;
        FormatState format;
        FormatStack formatStack;
        std::int32_t contentDepth, sectionDepth, bodyDepth, openParagraphs;
        bool bodyText;
    };
    Checkpoint checkpoint() const;
    void rollback(const Checkpoint& point);

private:
    // Records.
    void addEmptyParagraph();
    void addPictureParagraph(std::u16string_view id);
    void storeRun(const TextRun& run, std::int32_t characters);
    TextRun copiedRun(std::u16string_view text, std::uint32_t attributes);
    void storeCopied(std::u16string_view text);
    const char16_t* poolCopy(std::string_view utf8);

    // Paragraphs.
    void startAccumulating();
    void closeParagraph();
    void beginParagraph();
    void endParagraph();

    // Elements.
    void applyRow(const ElementStyle& row);
    void popFormat();
    void descriptionLine(const char* name, const char** attributes, std::uint32_t flags);

    // Text.
    // Where the parser's current event starts in the source.
    std::uint64_t eventOffset() const;
    bool sourceHolds(std::string_view text);
    TextRun sourceRun(std::uint32_t attributes);

    XmlDocument& m_document;

    std::int32_t m_paraChars { 0 }; // characters accumulated in the open paragraph
    std::int32_t m_offset { 0 }; // where the open paragraph starts in its body
    std::uint32_t m_flags { 0 }; // InCdata, SpaceBefore, SpaceAfter
    std::uint16_t m_lastAttributes { 0 };
    bool m_trailingSpace { false }; // the last run ends with a space
    FormatState m_format;
    FormatStack m_formatStack;
    std::int32_t m_openParagraphs { 0 };
    std::int32_t m_contentDepth { 0 };
    std::int32_t m_sectionDepth { 0 };
    std::int32_t m_bodyDepth { 0 }; // open body elements
    std::int32_t m_titleStart { 0 };
    std::int32_t m_linkStart { 0 };
    const char16_t* m_linkTarget { nullptr };
    std::uint32_t m_paraFirstRun { 0 };
    std::uint32_t m_paraFirstLink { 0 };
    std::int32_t m_paraRuns { 0 };
    std::uint32_t m_lastParagraphRun { 0 }; // the run the trailing-space rule trims
    bool m_inBinary { false };
    bool m_bodyText { false }; // a paragraph of a body has been closed with text
    bool m_closing { false }; // closeOpenElements is running: the parser is stopped
    bool m_dropEmptyParagraphs { false };

    StylesheetReader m_stylesheet;
    // The row of every open element, so its end needs no second look-up.
    std::vector<const ElementStyle*> m_openRows;
    // The pseudo-elements' rows.
    const ElementStyle* m_linkRow;
    const ElementStyle* m_footnoteRow;
    const ElementStyle* m_keywordRow;

    std::u16string m_text; // scratch: normalised text of a run
    std::u16string m_delivered; // scratch: the parser's text of a run, as UTF-16
    std::string m_withoutSoftHyphens; // scratch: a text with its soft hyphens taken out
};

}
