#pragma once

#include "document/CssStyles.h"
#include "document/ElementStyle.h"
#include "document/HtmlReader.h"
#include "document/XmlDocument.h"
#include "document/XmlDocumentBuilder.h"
#include "document/XmlNamespaces.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Reads the parts of an XHTML book into the builder, in the builder's own
// terms: HTML's blocks become paragraphs and the containers that indent or
// space them, its inline elements formatting and links, its pictures
// picture paragraphs, its footnotes a notes body. The builder sees elements
// of the style table (FictionBook's where they mean the same, so the Styles
// dialog formats both alike, and rows of HTML's own), each with the
// formatting the book's style sheets give it.
//
// Text that HTML shows outside any paragraph (in a div, a table cell, a list
// item) goes into a paragraph opened for it. Every part is parsed on its own
// by expat; a part expat refuses is read again, from the point before it, by
// the HTML5 parser.
class XmlDocument::Xhtml final : public MarkupEvents {
public:
    Xhtml(XmlDocument& document, Builder& builder, const XhtmlBook& book, std::int32_t encoding);
    ~Xhtml() override;

    // The whole load: description, body, notes, contents. False when no
    // part gave any text.
    bool load();

    // MarkupEvents: raw names as written, resolved here.
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void characterData(std::string_view text) override;

private:
    enum class Kind : std::uint8_t {
        Transparent, // html, and what only groups others for no purpose of ours
        Head,
        Skip, // its content never shows
        Style, // a style sheet
        Link, // <link>: a style sheet of the page
        Container, // a block whose text goes into paragraphs opened for it
        Paragraph, // a block that is a paragraph itself
        Inline,
        Anchor, // <a>
        Break, // <br>
        Rule, // <hr>
        Picture,
        Svg,
    };

    struct Open {
        Kind kind { Kind::Transparent };
        bool builderOpen { false }; // an element of the builder stands for it
        bool anonymous { false }; // (blocks) a paragraph opened for its text is open
        bool pre { false };
        bool notes { false }; // recorded for the notes body, not shown in place
        std::string name, id, classes; // what style sheets match
        ElementStyle style; // the builder holds its address while open
        std::int32_t listCounter { 0 };
        bool ordered { false };
    };

    // A recorded event of a footnote, for the notes body.
    struct Recorded {
        enum class Type : std::uint8_t { Start, End, Text } type;
        std::string text; // the name, or the text
        std::vector<std::string> attributes;
    };
    struct Note {
        std::string path;
        std::vector<Recorded> events;
    };

    // A part, by expat; false (with the builder back where it was) when
    // expat refuses it.
    bool readWithExpat(const XhtmlPart& part);
    // A part, by the HTML5 parser.
    bool readWithHtmlParser(const XhtmlPart& part);
    void beginPart(const XhtmlPart& part);
    void endPart();
    void writeDescription();
    void writeNotes();
    void addContents();

    // Resolved events.
    void start(std::string_view name, const char** attributes);
    void end();
    void text(std::string_view text);

    Kind kindOf(std::string_view local, const char** attributes, const CssStyle& css, bool& pre) const;
    void linkStyleSheet(const char** attributes);
    std::string_view attributeValue(const char** attributes, std::string_view local) const;
    std::string idKey(std::string_view id) const;
    std::string linkTarget(std::string_view href) const;
    std::string picturePath(std::string_view href) const;

    // The builder's side.
    // Pushes an open element, and what style sheets see of it.
    Open& keep(Open&& open);
    void emitStart(Open& open, const char* name, std::vector<const char*> attributes);
    void emitEnd(Open& open);
    void emitEmptyLine();
    Open* innermostBlock();
    // Opens a paragraph for text in the innermost block unless one is open.
    void ensureParagraph();
    // Closes the paragraph opened for text in `block`, and the inline
    // elements open in it.
    void closeAnonymous(Open& block);
    // Ends the open paragraph and starts the next one in the same
    // formatting: a line break.
    void breakParagraph(bool keepEmpty);
    void writeMarker();
    void styleElement(Open& open, const CssStyle& css);
    CssStyle cssFor(const Open& open, const char** attributes);

    XmlDocument& m_document;
    Builder& m_builder;
    const XhtmlBook& m_book;
    std::int32_t m_encoding;

    XmlNamespaces m_namespaces;
    std::deque<Open> m_open;
    std::vector<CssElement> m_cssPath;
    std::string m_path; // of the part being read
    std::int32_t m_skip { 0 }; // depth inside an element whose content never shows
    std::int32_t m_svg { 0 };
    std::int32_t m_pre { 0 };
    std::int32_t m_tooDeep { 0 }; // elements open past the depth kept
    bool m_inHead { false };
    std::string m_styleText; // of the style element being read
    std::string m_pendingMarker; // a list item's, for its first paragraph

    // Footnotes, kept for the notes body.
    std::vector<Note> m_notes;
    std::int32_t m_recording { 0 };
    std::size_t m_recordedBytes { 0 };

    // The style sheets of the part being read, the linked ones kept by path.
    std::map<std::string, std::unique_ptr<CssStyleSheet>, std::less<>> m_linkedSheets;
    std::vector<const CssStyleSheet*> m_sheets;
    std::vector<std::unique_ptr<CssStyleSheet>> m_pageSheets;

    ElementStyle m_anonymousRow;
    ElementStyle m_emptyLineRow;
    ElementStyle m_sectionRow;
    ElementStyle m_bodyRow;
    bool m_headingsMakeContents { true };
    bool m_anyText { false };
    bool m_firstPart { true };
};

}
