// Loading a multi-MB FictionBook book, through expat and through the quick
// reader (looking every element up in the style table, recording runs,
// paragraphs, links and ids), against a bare parse of the same bytes by expat
// with empty handlers, which is the most a loader over expat can hope for; the index memory per MB of book; and
// getParagraph of random paragraphs, which reads long runs back from the file.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "document/XmlDocument.h"
#include "sources/ByteStream.h"
#include "sources/DataSource.h"
#include "sources/PlainFileSource.h"

#include <expat.h>

#include <cstdint>
#include <memory>
#include <random>

namespace {

constexpr const char* BookPath = "fb2/tolstoy_voina_i_mir_kniga1.fb2";

std::unique_ptr<zelbo::ByteStream> openStream()
{
    auto path = zelbo::bench::corpusFile(BookPath);
    if (!path)
        return nullptr;
    zelbo::FileOpenError error;
    auto file = zelbo::File::open(path->string(), error);
    if (!file)
        return nullptr;
    return std::make_unique<zelbo::ByteStream>(std::make_unique<zelbo::PlainFileSource>(std::move(file), zelbo::bench::benchContext().context.blockSize));
}

// Argument 0: through expat; 1: through the quick reader, as a well-formed
// UTF-8 book is loaded.
void BM_XmlLoad(benchmark::State& state)
{
    const bool quick = state.range(0) == 1;
    state.SetLabel(quick ? "quick reader" : "expat");
    auto stream = openStream();
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    double heapBytes = 0;
    double runs = 0;
    double records = 0;
    for (auto _ : state) {
        zelbo::XmlDocument document(zelbo::bench::benchContext().context, nullptr, *stream, nullptr, nullptr);
        if (!(quick ? document.loadQuickly(-1) : document.load(-1))) {
            state.SkipWithError("the book did not load");
            return;
        }
        heapBytes = static_cast<double>(document.heap().bytesInUse());
        runs = document.runCount();
        records = document.recordCount();
        benchmark::DoNotOptimize(document.bodyLength(0));
    }
    double megabytes = static_cast<double>(stream->sourceSize()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream->sourceSize());
    state.counters["index_bytes_per_MB"] = heapBytes / megabytes;
    state.counters["runs"] = runs;
    state.counters["paragraph_records"] = records;
}

void XMLCALL noStart(void*, const XML_Char*, const XML_Char**) { }
void XMLCALL noEnd(void*, const XML_Char*) { }
void XMLCALL noText(void*, const XML_Char*, int) { }

// The reference: the same bytes through the same stream into the parser's
// buffer, in namespace mode, every handler empty.
void BM_BareExpatParse(benchmark::State& state)
{
    auto stream = openStream();
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    const int size = static_cast<int>(zelbo::bench::benchContext().context.blockSize);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
        XML_SetElementHandler(parser, noStart, noEnd);
        XML_SetCharacterDataHandler(parser, noText);
        stream->seek(0);
        for (;;) {
            void* buffer = XML_GetBuffer(parser, size);
            int read = stream->read(buffer, size);
            bool final = read < size;
            if (XML_ParseBuffer(parser, read, final) != XML_STATUS_OK) {
                state.SkipWithError("the book did not parse");
                break;
            }
            if (final)
                break;
        }
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream->sourceSize());
}

void BM_GetRandomParagraph(benchmark::State& state)
{
    auto stream = openStream();
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    zelbo::XmlDocument document(zelbo::bench::benchContext().context, nullptr, *stream, nullptr, nullptr);
    if (!document.load(-1)) {
        state.SkipWithError("the book did not load");
        return;
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> pick(0, document.paragraphCount(0) - 1);
    zelbo::Paragraph paragraph;
    std::int64_t characters = 0;
    for (auto _ : state) {
        document.getParagraph(paragraph, 0, pick(random));
        characters += paragraph.length;
        benchmark::DoNotOptimize(paragraph.text.data());
    }
    state.counters["chars_per_call"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}

}

BENCHMARK(BM_XmlLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareExpatParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRandomParagraph)->Unit(benchmark::kMicrosecond);

ZELBO_BENCHMARK_RATIO("FictionBook load against a bare expat parse", "BM_XmlLoad/0", "BM_BareExpatParse");
ZELBO_BENCHMARK_RATIO("FictionBook load, quick reader against expat", "BM_XmlLoad/1", "BM_XmlLoad/0");

ZELBO_BENCHMARK_MAIN();
