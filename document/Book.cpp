/*
 * Book answers paragraph queries by passing each to route(body) and adjusting the answer: an empty
 * paragraph comes back as one space, and its length as 1, so getParagraph and paragraphLength stay
 * consistent. Word lookup goes through an optional dictionary, and source size and description
 * through an optional stream; each has a default answer when the object is absent. forDocument is
 * the way to wrap a document in a Book.
 */
#include "document/Book.h"

#include "sources/ByteStream.h"
#include "sources/ProgressSink.h"

namespace zelbo {

std::string_view formatName(std::int32_t format)
{
    static constexpr std::string_view Names[FormatCount] = {
        "Line per paragraph",
        "Indented first line",
        "MAC Line per paragraph",
        "MAC Indented first line",
        "XML",
    };
    // Any ID outside 0 to FormatCount - 1, such as -1 or FormatCount itself, gets the fallback
    // text instead of indexing past the table.
    if (format < 0 || format >= FormatCount)
        return "Invalid format ID";
    return Names[format];
}

Book::Book(std::string path)
    : m_path(std::move(path))
{
}

Book::~Book() = default;

std::unique_ptr<Book> Book::forDocument(std::unique_ptr<Document> document, std::string path)
{
    // A null document gives a null Book rather than a Book with nothing to route to.
    if (!document)
        return nullptr;
    std::unique_ptr<Book> book(new Book(std::move(path)));
    book->m_document = std::move(document);
    return book;
}

void Book::getParagraph(Paragraph& out, std::int32_t body, std::int32_t index)
{
    route(body).getParagraph(out, body, index);
    if (out.length == 0) {
        // Layout needs every paragraph to take at least one character, so an
        // empty one becomes a single space.
        out = Paragraph {};
        out.text = SharedArray<char16_t>(1);
        out.text[0] = u' ';
        out.attributes = SharedArray<std::uint16_t>(1);
        out.length = 1;
    }
}

std::int32_t Book::paragraphLength(std::int32_t body, std::int32_t index) const
{
    std::int32_t length = route(body).paragraphLength(body, index);
    // This reports 1 for an empty paragraph to match the single space that getParagraph returns
    // for it.
    return length == 0 ? 1 : length;
}

std::int32_t Book::paragraphCount(std::int32_t body) const
{
    return route(body).paragraphCount(body);
}

std::int32_t Book::paragraphStart(std::int32_t body, std::int32_t index) const
{
    return route(body).paragraphStart(body, index);
}

std::int32_t Book::paragraphAt(std::int32_t body, std::int32_t charOffset) const
{
    return route(body).paragraphAt(body, charOffset);
}

bool Book::lookupWord(std::u16string_view word, Position& out)
{
    if (!m_dictionary)
        return false;
    // The lookup works on a copy so that `out` is left unchanged when the word is not found.
    Position found = out;
    if (!m_dictionary->lookupWord(word, found))
        return false;
    // Whatever body the dictionary gave, the position handed back carries body -1.
    found.body = -1;
    out = found;
    return true;
}

std::uint32_t Book::sourceSize() const
{
    // Without a stream the size is 0 rather than an error.
    return m_stream ? m_stream->sourceSize() : 0;
}

void Book::describeSource(std::string& text) const
{
    if (m_stream)
        m_stream->describeSource(text);
    else
        text = "None";
}

}
