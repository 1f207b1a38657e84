#pragma once

#include "document/Paragraph.h"
#include "document/Picture.h"
#include "document/Position.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

// A loaded book as layout and navigation see it: for each text body, its
// paragraphs with their lengths, where each starts in the body's character
// numbering, which paragraph holds a character, and the decoded text of any
// one paragraph. Documents keep a compact index and decode a paragraph again
// whenever it is asked for. Out-of-range arguments give neutral answers (an
// empty paragraph, 0, false), never an error.
class Document {
public:
    virtual ~Document() = default;

    virtual void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) = 0;
    virtual std::int32_t paragraphCount(std::int32_t body) const = 0;
    virtual std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const = 0;
    // 0 below the first paragraph, bodyLength at or past the count.
    virtual std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const = 0;
    virtual std::int32_t bodyLength(std::int32_t body) const = 0;
    // The paragraph holding the character; the count for an offset equal to
    // bodyLength; 0 outside the body.
    virtual std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const = 0;

    // The picture of a picture paragraph, fitted to the request.
    virtual bool getPicture(const char16_t* /*id*/, std::int32_t /*hint*/, std::int32_t /*maxWidth*/,
        std::int32_t /*maxHeight*/, std::int32_t /*orientation*/, PictureRef& /*out*/)
    {
        return false;
    }
    // Drops cached pictures (after colour or gamma changes).
    virtual void flushPictures() { }
    virtual std::int32_t bodyCount() const { return 1; }
    virtual std::u16string bodyName(std::int32_t /*body*/) const { return u"Main"; }
    // Whether a body's name is the book's own: a first body without one is
    // called "Main", a name the reader gives it.
    virtual bool bodyNamedByBook(std::int32_t /*body*/) const { return false; }
    // A dictionary looks up a word; an XML book resolves a link id.
    virtual bool lookupWord(std::u16string_view /*word*/, Position& /*out*/) { return false; }
    // Whether the paragraph is where a link id leads (an XML book's element
    // with an id starts there).
    virtual bool isLinkTarget(std::int32_t /*body*/, std::int32_t /*index*/) const { return false; }

    // The format id the document was loaded as (0..4) and the code page table
    // row it decodes with (the detected one for an automatic choice).
    virtual std::int32_t format() const = 0;
    virtual std::int32_t encoding() const = 0;
};

}
