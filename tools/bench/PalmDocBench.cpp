// PalmDoc decompression of a large book against copying the same decompressed
// bytes, and a whole Palm DOC book read through its stream against the plain
// text file it was made from.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "sources/ByteStream.h"
#include "sources/PalmDocSource.h"
#include "sources/PlainFileSource.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// The compressed Palm DOC book; SourceText is the plain text file that the scan comparison reads
// against it.
constexpr const char* Book = "pdb/tolstoy_war_and_peace_en.utf8.compressed.pdb";
constexpr const char* SourceText = "txt/en/tolstoy_war_and_peace_en_gutenberg2600.utf8.txt";

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector.
std::vector<unsigned char> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Big-endian: the bytes 0x12 0x34 give 0x1234. big32 joins four bytes the same way.
unsigned big16(const unsigned char* p)
{
    return unsigned { p[0] } << 8 | p[1];
}

unsigned big32(const unsigned char* p)
{
    return unsigned { p[0] } << 24 | unsigned { p[1] } << 16 | unsigned { p[2] } << 8 | p[3];
}

// The book's compressed text records, taken from the record list once.
struct Records {
    // packed holds each text record as stored and unpacked holds its decompressed bytes, in the
    // same order. recordSize, from record 0, sizes every output buffer, and textBytes sums the
    // unpacked sizes so both benchmarks report the same byte count.
    std::vector<std::vector<unsigned char>> packed;
    std::vector<std::vector<unsigned char>> unpacked;
    std::size_t recordSize { 0 };
    std::size_t textBytes { 0 };
};

const Records* records()
{
    // A static local: the file is parsed once, on the first call. If the corpus is absent the
    // result is nullopt, and later calls return nullptr without looking again.
    static const std::optional<Records> loaded = []() -> std::optional<Records> {
        auto path = zelbo::bench::corpusFile(Book);
        if (!path)
            return std::nullopt;
        auto file = readAll(*path);
        Records records;
        auto* result = &records;
        // The record count is at byte 76 of the file, and the record list starts at byte 78 with 8
        // bytes per entry; the first 4 bytes of each entry are that record's file offset, so entry
        // 0 locates record 0.
        unsigned count = big16(&file[76]);
        unsigned record0 = big32(&file[78]);
        // Inside record 0, bytes 8-9 give the number of text records and bytes 10-11 the record
        // size; the text records follow as records 1 to textRecords.
        unsigned textRecords = big16(&file[record0 + 8]);
        result->recordSize = big16(&file[record0 + 10]);
        for (unsigned i = 1; i <= textRecords; ++i) {
            unsigned start = big32(&file[78 + 8 * i]);
            // A record ends where the next one starts, and the last record in the list ends at the
            // end of the file. For example, with count 5, record 3 ends at record 4's offset and
            // record 4 ends at file.size().
            unsigned end = i + 1 < count ? big32(&file[78 + 8 * (i + 1)]) : static_cast<unsigned>(file.size());
            result->packed.emplace_back(file.begin() + start, file.begin() + end);
            // Allocated at recordSize, then shrunk to the length that palmDocDecompress returns.
            std::vector<unsigned char> text(result->recordSize);
            text.resize(zelbo::palmDocDecompress(result->packed.back(), text));
            result->textBytes += text.size();
            result->unpacked.push_back(std::move(text));
        }
        return records;
    }();
    return loaded ? &*loaded : nullptr;
}

void BM_PalmDocDecompress(benchmark::State& state)
{
    const Records* book = records();
    if (!book) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    // One buffer of recordSize is reused for every record and every iteration.
    std::vector<unsigned char> out(book->recordSize);
    for (auto _ : state) {
        for (const auto& record : book->packed)
            benchmark::DoNotOptimize(zelbo::palmDocDecompress(record, out));
        benchmark::ClobberMemory();
    }
    // Counted on the decompressed bytes, as in BM_MemcpyDecompressed, so the two throughputs
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book->textBytes));
}

// The reference: copying the same decompressed records into the same buffer.
void BM_MemcpyDecompressed(benchmark::State& state)
{
    const Records* book = records();
    if (!book) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    std::vector<unsigned char> out(book->recordSize);
    for (auto _ : state) {
        for (const auto& record : book->unpacked) {
            // ClobberMemory after every copy keeps the copies into the same buffer from being
            // merged or dropped.
            std::memcpy(out.data(), record.data(), record.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book->textBytes));
}

// Returns nullptr when the corpus file is absent or fails to open. Otherwise the ByteStream reads
// through a PalmDocSource, or through a PlainFileSource with the context's block size.
std::unique_ptr<zelbo::ByteStream> streamOf(const char* corpusPath, bool palmDoc)
{
    auto path = zelbo::bench::corpusFile(corpusPath);
    if (!path)
        return nullptr;
    zelbo::FileOpenError error;
    auto file = zelbo::File::open(path->string(), error);
    if (!file)
        return nullptr;
    std::unique_ptr<zelbo::DataSource> source;
    if (palmDoc)
        source = std::make_unique<zelbo::PalmDocSource>(std::move(file), zelbo::bench::benchContext().context);
    else
        source = std::make_unique<zelbo::PlainFileSource>(std::move(file), zelbo::bench::benchContext().context.blockSize);
    return std::make_unique<zelbo::ByteStream>(std::move(source));
}

void scanStream(benchmark::State& state, const char* corpusPath, bool palmDoc)
{
    auto stream = streamOf(corpusPath, palmDoc);
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    std::vector<unsigned char> chunk(4096);
    for (auto _ : state) {
        // Each pass rewinds to 0 and reads 4096-byte chunks until read returns zero or less.
        stream->seek(0);
        while (stream->read(chunk.data(), static_cast<int>(chunk.size())) > 0)
            benchmark::ClobberMemory();
    }
    // Throughput is counted on the stream's sourceSize for every pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream->sourceSize()));
}

void BM_PalmDocSourceScan(benchmark::State& state)
{
    scanStream(state, Book, true);
}

void BM_PlainTextScan(benchmark::State& state)
{
    scanStream(state, SourceText, false);
}

}

BENCHMARK(BM_PalmDocDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDecompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PalmDocSourceScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextScan)->Unit(benchmark::kMillisecond);

ZELBO_BENCHMARK_RATIO("PalmDoc decompression against memcpy of its output", "BM_PalmDocDecompress", "BM_MemcpyDecompressed");
ZELBO_BENCHMARK_RATIO("Palm DOC book scan against its plain text file", "BM_PalmDocSourceScan", "BM_PlainTextScan");

ZELBO_BENCHMARK_MAIN();
