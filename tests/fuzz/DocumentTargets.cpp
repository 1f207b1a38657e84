#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "document/Document.h"
#include "document/DocumentFormat.h"
#include "document/Paragraph.h"
#include "document/Picture.h"
#include "document/XmlDocument.h"
#include "encodings/CodePageTable.h"
#include "reading/Book.h"
#include "sources/ByteStream.h"
#include "tests/support/MemorySource.h"
#include "view/Taps.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelbo::fuzz {

namespace {

// A decoder that takes every picture for a 1x1 bitmap once its bytes are
// read, so that the cache and the fitting run as with a real one.
class TinyPictureDecoder final : public PictureDecoder {
public:
    std::shared_ptr<const Picture> decode(const std::vector<unsigned char>& bytes, std::string_view, std::int32_t,
        std::int32_t, std::int32_t) override
    {
        if (bytes.size() < 2 || bytes[0] == 0)
            return nullptr;
        auto picture = std::make_shared<Picture>();
        picture->width = 1;
        picture->height = 1;
        picture->pixels.assign(1, bytes[1]);
        return picture;
    }
};

std::unique_ptr<ByteStream> streamOf(const std::uint8_t* data, std::size_t size)
{
    return std::make_unique<ByteStream>(std::make_unique<test::MemorySource>(std::string(asText(data, size)), FuzzBlockSize));
}

// Every paragraph of every body, and the answers about lengths and offsets
// layout and navigation rely on.
void fetchEverything(Document& document)
{
    Paragraph paragraph;
    for (std::int32_t body = 0; body < document.bodyCount(); ++body) {
        document.bodyName(body);
        const std::int32_t count = document.paragraphCount(body);
        for (std::int32_t index = -1; index <= count; ++index) {
            document.getParagraph(paragraph, body, index);
            document.paragraphLength(body, index);
            document.paragraphStart(body, index);
        }
        const std::int32_t length = document.bodyLength(body);
        for (std::int32_t offset : { -1, 0, length / 3, length / 2, length - 1, length, length + 1 })
            document.paragraphAt(body, offset);
    }
}

// What a reader sees of a book: every paragraph's text, attributes and links,
// and the binaries.
std::string shown(XmlDocument& document)
{
    std::string out;
    Paragraph paragraph;
    for (std::int32_t body = 0; body < document.bodyCount(); ++body) {
        for (std::int32_t index = 0; index < document.paragraphCount(body); ++index) {
            document.getParagraph(paragraph, body, index);
            const auto length = static_cast<std::size_t>(std::max(paragraph.length, 0));
            for (std::size_t c = 0; c < length && c < paragraph.text.size(); ++c)
                out += std::to_string(paragraph.text[c]) + ":" + std::to_string(paragraph.attributes[c]) + " ";
            for (const LinkTriple& link : paragraph.links.span())
                out += "[" + std::to_string(link.start) + "+" + std::to_string(link.length) + "]";
            out += std::to_string(paragraph.flags) + "\n";
        }
    }
    out += "binaries " + std::to_string(document.binaryCount());
    return out;
}

// Whatever the quick reader takes, it loads as expat does.
void compareReaders(FuzzContext& fuzz, const std::uint8_t* data, std::size_t size)
{
    auto quickStream = streamOf(data, size);
    XmlDocument quick(fuzz.context, nullptr, *quickStream, nullptr, nullptr);
    if (!quick.loadQuickly(-1))
        return;
    // Expat reads it in one buffer, so that its text is not split where its
    // blocks end.
    auto expatStream = std::make_unique<ByteStream>(std::make_unique<test::MemorySource>(
        std::string(asText(data, size)), static_cast<std::uint32_t>(std::max<std::size_t>(size + 1, FuzzBlockSize))));
    XmlDocument expat(fuzz.context, nullptr, *expatStream, nullptr, nullptr);
    if (!expat.load(-1) || shown(quick) != shown(expat))
        std::abort();
}

}

void fuzzText(const std::uint8_t* data, std::size_t size)
{
    FuzzContext fuzz;
    auto stream = streamOf(data, size);
    std::int32_t format = detectFormat(*stream);
    if (format == XmlFormat)
        format = 2;
    // The layout detected, with the encoding detected; then, on small inputs,
    // another layout and code page picked by the input's size.
    struct Choice {
        std::int32_t format;
        std::int32_t encoding;
    };
    std::vector<Choice> choices { { format, -1 } };
    if (size < 65536)
        choices.push_back({ static_cast<std::int32_t>(size % 4),
            static_cast<std::int32_t>(size % static_cast<std::size_t>(codePageTable().rowCount())) });
    for (const Choice& choice : choices) {
        auto document = loadDocument(fuzz.context, nullptr, *stream, choice.format, choice.encoding, nullptr);
        if (document)
            fetchEverything(*document);
    }
}

void fuzzFictionBook(const std::uint8_t* data, std::size_t size)
{
    FuzzContext fuzz;
    TinyPictureDecoder pictures;
    fuzz.context.pictures = &pictures;
    compareReaders(fuzz, data, size);
    auto stream = streamOf(data, size);
    auto document = loadDocument(fuzz.context, nullptr, *stream, XmlFormat, -1, nullptr);
    if (!document)
        return;
    fetchEverything(*document);
    auto* xml = dynamic_cast<XmlDocument*>(document.get());
    if (!xml)
        return;

    // Every link target, as a click on it looks it up, and every picture
    // request a picture paragraph makes.
    std::vector<Position> targets;
    Position target;
    for (std::uint32_t i = 0; i < xml->linkCount(); ++i) {
        const char16_t* href = xml->link(i).target;
        if (!href)
            continue;
        std::u16string_view id(href);
        if (!id.empty() && id.front() == u'#')
            id.remove_prefix(1);
        if (xml->lookupWord(id, target) && targets.size() < 64)
            targets.push_back(target);
        PictureRef picture;
        xml->getPicture(href[0] == u'#' ? href + 1 : href, 0, 600, 800, 0, picture);
        xml->getPicture(href[0] == u'#' ? href + 1 : href, 0, 300, 400, 900, picture);
    }
    xml->flushPictures();

    // Taps, as the reader makes them: the word and the link under a few
    // characters of every paragraph, and the popup text of each note a link
    // leads to, through the book the view reads.
    auto book = Book::forDocument(fuzz.context, std::move(document), "/books/fuzz.fb2");
    Paragraph paragraph;
    for (std::int32_t body = 0; body < book->document().bodyCount(); ++body) {
        const std::int32_t count = book->paragraphCount(body);
        for (std::int32_t index = 0; index < count; ++index) {
            book->getParagraph(paragraph, body, index);
            std::u16string_view text(paragraph.text.data(), std::min(paragraph.text.size(),
                static_cast<std::size_t>(std::max(paragraph.length, 0))));
            for (std::int32_t offset : { -1, 0, paragraph.length / 2, paragraph.length - 1, paragraph.length }) {
                wordAround(text, offset);
                linkAt(paragraph, offset);
            }
        }
    }
    for (const Position& note : targets)
        noteContent(*book, &book->fileState(), note, 4096);
}

}
