/*
 * Flattens a loaded book into lines of text, so a test can compare everything it shows with one
 * expected list. The first line gives the document's format and encoding numbers. Each body then
 * gives a header line and one line per paragraph, with the paragraph read through the book rather
 * than the document. The contents entries of the book's file state follow, and for an XML document
 * there is one line per binary.
 */
#pragma once

#include "document/BinaryStream.h"
#include "document/XmlDocument.h"
#include "encodings/Utf.h"
#include "reading/Book.h"

#include <string>
#include <vector>

namespace zelbo::test {

// Everything a book shows, body by body: every paragraph's characters,
// attributes, indents, flags and links, the contents entries its load gave,
// the targets its links resolve to, and the bytes of its pictures.
inline std::vector<std::string> everythingShown(Book& book)
{
    std::vector<std::string> out;
    Document& document = book.document();
    out.push_back("format " + std::to_string(document.format()) + " encoding " + std::to_string(document.encoding()));
    for (std::int32_t body = 0; body < document.bodyCount(); ++body) {
        // Header: the body's name in UTF-8, its paragraph count and its length.
        out.push_back("body " + utf16ToUtf8(document.bodyName(body)) + " "
            + std::to_string(document.paragraphCount(body)) + " " + std::to_string(document.bodyLength(body)));
        for (std::int32_t i = 0; i < document.paragraphCount(body); ++i) {
            Paragraph paragraph;
            book.getParagraph(paragraph, body, i);
            // Start, length, left/right/first-line indents and flags, then the text; a paragraph
            // starting at 12 with 5 units, no indents and flags 0 begins "12 5 0/0/0 0 ".
            std::string line = std::to_string(book.paragraphStart(body, i)) + " " + std::to_string(paragraph.length)
                + " " + std::to_string(paragraph.leftIndent) + "/" + std::to_string(paragraph.rightIndent) + "/"
                + std::to_string(paragraph.firstLineIndent) + " " + std::to_string(paragraph.flags) + " ";
            // Only the first length units of the text buffer belong to the paragraph.
            line += utf16ToUtf8(std::u16string_view(paragraph.text.data(), static_cast<std::size_t>(paragraph.length)));
            for (std::size_t c = 0; c < paragraph.attributes.size(); ++c)
                line += " " + std::to_string(paragraph.attributes[c]);
            for (const LinkTriple& link : paragraph.links.span()) {
                line += " [" + std::to_string(link.start) + "+" + std::to_string(link.length) + " "
                    + (link.target ? utf16ToUtf8(link.target) : std::string("(none)"));
                Position target {};
                // Only targets starting with '#' are looked up, by the word after the '#'; a miss
                // leaves the link without an arrow.
                if (link.target && link.target[0] == u'#' && document.lookupWord(link.target + 1, target))
                    line += " -> " + std::to_string(target.body) + ":" + std::to_string(target.paragraph);
                line += "]";
            }
            if (document.isLinkTarget(body, i))
                line += " (target)";
            out.push_back(std::move(line));
        }
    }
    for (const ContentsEntry& entry : book.fileState().entries()) {
        out.push_back("contents " + std::to_string(entry.titleBody) + ":" + std::to_string(entry.titleParagraph) + "+"
            + std::to_string(entry.titleParagraphCount) + " " + utf16ToUtf8(entry.title) + " "
            + std::to_string(entry.position.body) + ":" + std::to_string(entry.position.paragraph) + ":"
            + std::to_string(entry.position.offset) + " " + std::to_string(entry.flags) + " "
            + std::to_string(entry.level));
    }
    if (auto* xml = dynamic_cast<XmlDocument*>(&document)) {
        for (std::uint32_t i = 0; i < xml->binaryCount(); ++i) {
            std::u16string type;
            auto binary = xml->openBinary(xml->binary(i).id, &type);
            // A binary that does not open shows as empty bytes after its id and type.
            std::vector<unsigned char> bytes = binary ? binary->readAll() : std::vector<unsigned char> {};
            out.push_back("binary " + utf16ToUtf8(xml->binary(i).id) + " " + utf16ToUtf8(type) + " "
                + std::string(bytes.begin(), bytes.end()));
        }
    }
    return out;
}

}
