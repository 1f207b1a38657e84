#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "document/Document.h"
#include "document/DocumentFormat.h"
#include "document/Paragraph.h"
#include "document/Picture.h"
#include "document/XmlDocument.h"
#include "encodings/CodePageTable.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"
#include "tests/support/MemorySource.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace zelbo::fuzz {

namespace {

// Inputs below this size are also loaded with a layout and a code page of
// the input's choosing; larger ones with what detection picks alone, since
// every load costs as much as the input is long.
constexpr std::size_t ChosenLoadBytes = 4096;

std::unique_ptr<ByteStream> streamOf(std::string_view bytes, std::uint32_t blockSize = FuzzBlockSize)
{
    return std::make_unique<ByteStream>(std::make_unique<test::MemorySource>(std::string(bytes), blockSize));
}

std::unique_ptr<PrivateHeap> budgetedHeap(std::size_t bytes)
{
    auto heap = std::make_unique<PrivateHeap>();
    heap->setLimit(indexBudget(static_cast<std::uint32_t>(bytes)));
    return heap;
}

// Whether two documents show the same: bodies, paragraphs with their text,
// attributes, flags and link spans, and binaries. Every paragraph of both is
// read: a difference anywhere is a fault of one reader.
bool sameDocuments(XmlDocument& one, XmlDocument& other)
{
    if (one.bodyCount() != other.bodyCount() || one.binaryCount() != other.binaryCount())
        return false;
    Paragraph a;
    Paragraph b;
    for (std::int32_t body = 0; body < one.bodyCount(); ++body) {
        const std::int32_t count = one.paragraphCount(body);
        if (other.paragraphCount(body) != count)
            return false;
        for (std::int32_t index = 0; index < count; ++index) {
            one.getParagraph(a, body, index);
            other.getParagraph(b, body, index);
            if (a.length != b.length || a.flags != b.flags || a.links.size() != b.links.size())
                return false;
            checkParagraph(one, a, body, index);
            checkParagraph(other, b, body, index);
            const auto length = static_cast<std::size_t>(std::max(a.length, 0));
            if (!std::equal(a.text.data(), a.text.data() + length, b.text.data())
                || !std::equal(a.attributes.data(), a.attributes.data() + length, b.attributes.data()))
                return false;
            for (std::size_t link = 0; link < a.links.size(); ++link) {
                if (a.links[link].start != b.links[link].start || a.links[link].length != b.links[link].length)
                    return false;
            }
        }
    }
    return true;
}

}

void fuzzText(const std::uint8_t* data, std::size_t size)
{
    FuzzContext fuzz;
    const std::string_view bytes = asText(data, size);
    auto stream = streamOf(bytes);
    std::int32_t format = detectFormat(*stream);
    if (format == XmlFormat)
        format = 2;
    auto document = loadDocument(fuzz.context, nullptr, *stream, format, -1, nullptr);
    if (document)
        readBack(*document);
    if (size < ChosenLoadBytes) {
        const auto rows = static_cast<std::size_t>(codePageTable().rowCount());
        document = loadDocument(fuzz.context, nullptr, *stream, static_cast<std::int32_t>(size % 4),
            static_cast<std::int32_t>(size % rows), nullptr);
        if (document)
            readBack(*document);
    }
}

void fuzzFictionBook(const std::uint8_t* data, std::size_t size)
{
    FuzzContext fuzz;
    TinyPictureDecoder pictures;
    fuzz.context.pictures = &pictures;
    const std::string_view bytes = asText(data, size);

    // As the reader loads a book: the quick reader first, expat when it does
    // not take the book. What the quick reader takes, expat must load the
    // same; expat reads it in one buffer then, so that its text is not split
    // where blocks end.
    auto stream = streamOf(bytes);
    auto quick = std::make_unique<XmlDocument>(fuzz.context, nullptr, *stream, nullptr, budgetedHeap(size));
    std::unique_ptr<XmlDocument> document;
    if (quick->loadQuickly(-1)) {
        auto whole = streamOf(bytes, static_cast<std::uint32_t>(std::max<std::size_t>(size + 1, FuzzBlockSize)));
        XmlDocument expat(fuzz.context, nullptr, *whole, nullptr, budgetedHeap(size));
        if (!expat.load(-1) || !sameDocuments(*quick, expat))
            std::abort();
        document = std::move(quick);
    } else {
        quick.reset();
        document = std::make_unique<XmlDocument>(fuzz.context, nullptr, *stream, nullptr, budgetedHeap(size));
        if (!document->load(-1))
            return;
        readBack(*document);
    }

    // Every link target looked up, as a click on it does, and the picture
    // a picture paragraph naming it would ask for, at two sizes and turned.
    Position target;
    PictureRef picture;
    for (std::uint32_t i = 0; i < document->linkCount(); ++i) {
        const char16_t* href = document->link(i).target;
        if (!href)
            continue;
        const char16_t* id = href[0] == u'#' ? href + 1 : href;
        document->lookupWord(id, target);
        document->getPicture(id, 0, 600, 800, 0, picture);
        document->getPicture(id, 0, 300, 400, 900, picture);
    }
    document->flushPictures();
}

}
