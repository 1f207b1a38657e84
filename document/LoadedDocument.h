#pragma once

#include "document/Document.h"
#include "platform/PrivateHeap.h"

#include <cstdint>
#include <memory>

namespace zelbo {

class ByteStream;
class ContentsSink;
class ProgressSink;

// The state every loaded book shares, whatever its format: the stream it
// reads (owned by the Book), the format and code page it was loaded with, the
// progress sink and contents target of the running load, and the private heap
// all its tables live in. Destroying a document releases that heap as a
// whole, after the derived document's tables are gone.
class LoadedDocument : public Document {
public:
    ~LoadedDocument() override;

    std::int32_t format() const override { return m_format; }
    std::int32_t encoding() const override { return m_encoding; }
    // The loader dispatch stamps the format id on documents whose constructor
    // does not know it.
    void setFormat(std::int32_t format) { m_format = format; }

    ByteStream& stream() const { return *m_stream; }
    PrivateHeap& heap() const { return *m_heap; }
    ProgressSink* progress() const { return m_progress; }
    ContentsSink* contentsTarget() const { return m_contentsTarget; }

protected:
    // Tells the progress sink, when there is one, the source size as its range.
    LoadedDocument(ProgressSink* progress, ByteStream& stream, std::unique_ptr<PrivateHeap> heap, std::int32_t format,
        std::int32_t encoding, ContentsSink* contentsTarget);

    void setEncoding(std::int32_t encoding) { m_encoding = encoding; }
    void setContentsTarget(ContentsSink* target) { m_contentsTarget = target; }

private:
    ByteStream* m_stream;
    std::int32_t m_format;
    std::int32_t m_encoding;
    ProgressSink* m_progress;
    ContentsSink* m_contentsTarget;
    std::unique_ptr<PrivateHeap> m_heap;
};

}
