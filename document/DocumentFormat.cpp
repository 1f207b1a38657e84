#include "document/DocumentFormat.h"

#include "document/TextDocument.h"
#include "document/TextFormat.h"
#include "document/XmlDocument.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zelbo {

namespace {

constexpr std::size_t DetectionBytes = 2048;

template<std::int32_t Layout>
int probeTextLayout(const FormatEvidence& evidence)
{
    // Any bytes read as text; the layout the evidence suggests reads best.
    return evidence.textLayout == Layout ? 50 : 1;
}

int probeXml(const FormatEvidence& evidence)
{
    return evidence.xmlDeclaration ? 100 : 0;
}

template<std::int32_t Layout>
std::unique_ptr<Document> loadText(const LoadRequest& request)
{
    // The document owns the heap from here on; if the load throws, the heap
    // goes with the half-built document.
    request.stream.seek(0);
    return std::make_unique<TextDocument>(request.progress, request.stream, std::make_unique<PrivateHeap>(), Layout,
        request.encoding, request.contents);
}

std::unique_ptr<Document> loadXml(const LoadRequest& request)
{
    auto document
        = std::make_unique<XmlDocument>(
        request.context, request.progress, request.stream, request.contents, std::make_unique<PrivateHeap>());
    document->setFormat(XmlFormat);
    if (!document->load(request.encoding))
        return nullptr;
    return document;
}

constexpr std::array<DocumentFormat, FormatCount> Formats { {
    { 0, "Line per paragraph", probeTextLayout<0>, loadText<0> },
    { 1, "Indented first line", probeTextLayout<1>, loadText<1> },
    { 2, "MAC Line per paragraph", probeTextLayout<2>, loadText<2> },
    { 3, "MAC Indented first line", probeTextLayout<3>, loadText<3> },
    { XmlFormat, "XML", probeXml, loadXml },
} };

}

std::span<const DocumentFormat> documentFormats()
{
    return Formats;
}

const DocumentFormat* documentFormat(std::int32_t id)
{
    if (id < 0 || id >= FormatCount)
        return nullptr;
    return &Formats[static_cast<std::size_t>(id)];
}

std::string_view formatName(std::int32_t id)
{
    const DocumentFormat* format = documentFormat(id);
    return format ? format->name : "Invalid format ID";
}

FormatEvidence examineBytes(const unsigned char* bytes, std::size_t count)
{
    FormatEvidence evidence;
    if (count >= 9)
        evidence.xmlDeclaration
            = std::memcmp(bytes, "<?xml", 5) == 0 || std::memcmp(bytes, "\xEF\xBB\xBF<?xml", 8) == 0;
    evidence.textLayout = detectTextLayout(bytes, count);
    return evidence;
}

std::int32_t detectFormat(const unsigned char* bytes, std::size_t count)
{
    const FormatEvidence evidence = examineBytes(bytes, count);
    const DocumentFormat* best = &Formats.front();
    int bestScore = -1;
    for (const DocumentFormat& format : Formats) {
        int score = format.probe(evidence);
        if (score > bestScore) {
            best = &format;
            bestScore = score;
        }
    }
    return best->id;
}

std::int32_t detectFormat(ByteStream& stream)
{
    unsigned char bytes[DetectionBytes];
    stream.seek(0);
    int count = stream.read(bytes, static_cast<int>(DetectionBytes));
    return detectFormat(bytes, static_cast<std::size_t>(std::max(count, 0)));
}

std::unique_ptr<Document> loadDocument(const DocumentContext& context, ProgressSink* progress, ByteStream& stream,
    std::int32_t format, std::int32_t encoding, ContentsSink* contents)
{
    const DocumentFormat* row = documentFormat(format);
    if (!row)
        return nullptr;
    return row->load(LoadRequest { context, progress, stream, encoding, contents });
}

}
