/*
 * Builds the state every loaded document shares, making a fresh private heap when the caller
 * passes none, so heap() always has one to return.
 */
#include "document/LoadedDocument.h"

#include "sources/ByteStream.h"
#include "sources/ProgressSink.h"

namespace zelbo {

LoadedDocument::LoadedDocument(ProgressSink* progress, ByteStream& stream, std::unique_ptr<PrivateHeap> heap,
    std::int32_t format, std::int32_t encoding, ContentsSink* contentsTarget)
    : m_stream(&stream)
    , m_format(format)
    , m_encoding(encoding)
    , m_progress(progress)
    , m_contentsTarget(contentsTarget)
    , m_heap(heap ? std::move(heap) : std::make_unique<PrivateHeap>())
{
    if (m_progress)
        m_progress->setRange(stream.sourceSize());
}

LoadedDocument::~LoadedDocument() = default;

}
