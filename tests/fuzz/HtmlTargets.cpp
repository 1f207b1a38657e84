#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "document/DocumentFormat.h"
#include "document/HtmlEncoding.h"
#include "document/HtmlReader.h"
#include "document/XmlDocument.h"
#include "encodings/CodePageTable.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"
#include "tests/support/MemorySource.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace zelbo::fuzz {

namespace {

// Inputs below this size are also decoded with a code page of the input's
// choosing.
constexpr std::size_t ChosenDecodeBytes = 4096;

// Counts the events and holds them to what a reader of them relies on:
// every end after its start and with its name, names and attributes
// present, no deeper than the limit.
class CountingEvents final : public MarkupEvents {
public:
    explicit CountingEvents(std::size_t maxDepth)
        : m_maxDepth(maxDepth)
    {
    }

    void startElement(const char* name, const char** attributes) override
    {
        if (!name || !*name || !attributes)
            std::abort();
        for (const char** a = attributes; *a; a += 2) {
            if (!a[1])
                std::abort();
            m_bytes += std::string_view(a[0]).size() + std::string_view(a[1]).size();
        }
        m_open.emplace_back(name);
        if (m_open.size() > m_maxDepth)
            std::abort();
    }
    void endElement(const char* name) override
    {
        if (m_open.empty() || m_open.back() != name)
            std::abort();
        m_open.pop_back();
    }
    void characterData(std::string_view text) override { m_bytes += text.size(); }

    void finish() const
    {
        if (!m_open.empty())
            std::abort();
    }

private:
    std::size_t m_maxDepth;
    std::vector<std::string> m_open;
    std::size_t m_bytes { 0 };
};

void read(std::string_view text, const HtmlReadLimits& limits)
{
    CountingEvents events(limits.maxDepth);
    if (readHtml(text, events, limits) == HtmlReadResult::Read)
        events.finish();
}

}

void fuzzHtml(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = asText(data, size);

    // The bytes as they are, then as a page's bytes are decoded, with a
    // shallow limit too.
    looksLikeHtml(data, size);
    read(bytes, HtmlReadLimits {});
    std::int32_t used = -1;
    const std::string text = htmlToUtf8(bytes, -1, &used);
    if (used < 0)
        std::abort();
    read(text, HtmlReadLimits { .maxDepth = 8 });
    if (size < ChosenDecodeBytes) {
        const auto rows = static_cast<std::size_t>(codePageTable().rowCount());
        htmlToUtf8(bytes, static_cast<std::int32_t>(size % rows), &used);
    }

    // The input as a FictionBook book expat gave up on, read again as a
    // browser would, whatever expat made of it.
    FuzzContext fuzz;
    auto stream = std::make_unique<ByteStream>(std::make_unique<test::MemorySource>(std::string(bytes), FuzzBlockSize));
    auto heap = std::make_unique<PrivateHeap>();
    heap->setLimit(indexBudget(static_cast<std::uint32_t>(size)));
    XmlDocument document(fuzz.context, nullptr, *stream, nullptr, std::move(heap));
    if (document.loadRecovered(-1, XmlParseBreak { "mismatched tag", 1, 1 }))
        readBack(document);

    // The input as a chapter of an EPUB (expat, else the HTML parser, into
    // the builder with its styles, notes and links), and as a lone page.
    for (const char* path : { "OEBPS/Text/c.xhtml", "" }) {
        auto chapter = std::make_unique<ByteStream>(
            std::make_unique<test::MemorySource>(std::string(bytes), FuzzBlockSize));
        auto budget = std::make_unique<PrivateHeap>();
        budget->setLimit(indexBudget(static_cast<std::uint32_t>(size)));
        XmlDocument page(fuzz.context, nullptr, *chapter, nullptr, std::move(budget));
        XhtmlBook book;
        book.parts.push_back(XhtmlPart { 0, static_cast<std::uint32_t>(size), path });
        try {
            if (page.loadXhtml(-1, book))
                readBack(page);
        } catch (const HeapLimitExceeded&) {
            // A page beyond its budget is refused as too large.
        }
    }
}

}
