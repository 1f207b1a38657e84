// Loading a large plain text (splitting, decoding and counting every
// paragraph, recording the index) against decoding the same bytes with the
// same converter in one pass, so the ratio is the splitter's own cost; the
// index cost per paragraph; and getParagraph of random paragraphs.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "document/TextDocument.h"
#include "encodings/CodePageTable.h"
#include "sources/ByteStream.h"
#include "sources/PlainFileSource.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A corpus path, the temporary file the repeated copy is written to, and the code page whose
// encoding index TextDocument is given.
struct Book {
    const char* corpus;
    const char* tempName;
    std::uint32_t codePage;
};

// A UTF-8 book (the own decoder) and a windows-1251 one (a single-byte table),
// each repeated to tens of MB.
constexpr Book Books[] = {
    { "txt/ru/tolstoy_anna_karenina.utf8.txt", "zelbo-bench-textload-utf8.txt", 65001 },
    { "txt/ru/dostoevsky_idiot.cp1251.crlf.txt", "zelbo-bench-textload-cp1251.txt", 1251 },
};
// 30 << 20 is 31,457,280 bytes, the least size of each repeated file.
constexpr std::uintmax_t TargetSize = 30u << 20;

// The repeated book in the temporary folder, made once and kept; empty when
// the corpus is absent.
const std::string& benchFile(int which)
{
    // Each book gets a path and a flag, both kept across calls. The flag is set before any work,
    // so an absent corpus or an empty file is tried once and then keeps returning an empty path.
    static std::string paths[std::size(Books)];
    static bool made[std::size(Books)] {};
    if (made[which])
        return paths[which];
    made[which] = true;
    auto source = zelbo::bench::corpusFile(Books[which].corpus);
    if (!source)
        return paths[which];
    std::ifstream in(*source, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        return paths[which];
    // Ceiling division: a 2,000,000-byte book gives (31,457,280 + 1,999,999) / 2,000,000 = 16
    // copies, or 32,000,000 bytes.
    std::uintmax_t copies = (TargetSize + text.size() - 1) / text.size();
    auto file = std::filesystem::temp_directory_path() / Books[which].tempName;
    std::error_code error;
    // A file left by an earlier run is reused when its size matches. If the file is absent,
    // file_size fails and returns (uintmax_t)-1, so the file is written anew.
    if (std::filesystem::file_size(file, error) != copies * text.size()) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (std::uintmax_t i = 0; i < copies; ++i)
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    paths[which] = file.string();
    return paths[which];
}

std::unique_ptr<zelbo::ByteStream> openStream(int which)
{
    const std::string& path = benchFile(which);
    if (path.empty())
        return nullptr;
    zelbo::FileOpenError error;
    auto file = zelbo::File::open(path, error);
    if (!file)
        return nullptr;
    return std::make_unique<zelbo::ByteStream>(std::make_unique<zelbo::PlainFileSource>(std::move(file), zelbo::bench::benchContext().context.blockSize));
}

void BM_TextLoad(benchmark::State& state)
{
    // The benchmark argument picks the book: 0 the UTF-8 one, 1 the windows-1251 one.
    int which = static_cast<int>(state.range(0));
    auto stream = openStream(which);
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    // Maps the code page number to the table's encoding index; BM_DecodeOnePass uses the same
    // index, so both paths use the same converter.
    std::int32_t encoding = zelbo::codePageTable().indexOfCodePage(Books[which].codePage);
    double paragraphs = 0;
    double indexBytes = 0;
    for (auto _ : state) {
        stream->seek(0);
        // A new document over the rewound stream on every pass, so the splitting, decoding and
        // indexing are all timed each time.
        zelbo::TextDocument document(nullptr, *stream, nullptr, 0, encoding, nullptr);
        paragraphs = document.paragraphCount(0);
        // The paragraph count and the heap's bytes in use come from the last pass; they are the
        // same for every pass over the same file.
        indexBytes = static_cast<double>(document.heap().bytesInUse());
        benchmark::DoNotOptimize(document.bodyLength(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream->sourceSize());
    state.counters["paragraphs"] = paragraphs;
    // The average index size: for example, 2,400,000 heap bytes over 120,000 paragraphs gives 20.
    state.counters["index_bytes_per_paragraph"] = indexBytes / paragraphs;
}

// The reference: the same bytes read through the same stream and decoded with
// the same converter, 4096 bytes at a time, without looking at them.
void BM_DecodeOnePass(benchmark::State& state)
{
    int which = static_cast<int>(state.range(0));
    auto stream = openStream(which);
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    const zelbo::CodePageTable& table = zelbo::codePageTable();
    std::int32_t encoding = table.indexOfCodePage(Books[which].codePage);
    // Reads MaxParagraphBytes at a time; units leaves room for two code units per byte plus 16.
    std::vector<unsigned char> bytes(zelbo::TextDocument::MaxParagraphBytes);
    std::vector<char16_t> units(2 * bytes.size() + 16);
    for (auto _ : state) {
        stream->seek(0);
        std::size_t total = 0;
        // Reads until read returns zero or less. The converted counts are summed only so
        // DoNotOptimize has a result to keep.
        for (int got; (got = stream->read(bytes.data(), static_cast<int>(bytes.size()))) > 0;)
            total += table.convert(encoding, bytes.data(), static_cast<std::size_t>(got), units.data(), units.size());
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream->sourceSize());
}

void BM_GetRandomParagraph(benchmark::State& state)
{
    int which = static_cast<int>(state.range(0));
    auto stream = openStream(which);
    if (!stream) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    std::int32_t encoding = zelbo::codePageTable().indexOfCodePage(Books[which].codePage);
    // The document is built once, outside the timed loop, so only getParagraph is measured.
    zelbo::TextDocument document(nullptr, *stream, nullptr, 0, encoding, nullptr);
    // The fixed seed makes every run fetch the same sequence of paragraphs.
    std::mt19937 random(11);
    // Inclusive bounds: any index from the first paragraph to the last.
    std::uniform_int_distribution<std::int32_t> pick(0, document.paragraphCount(0) - 1);
    zelbo::Paragraph paragraph;
    std::int64_t characters = 0;
    for (auto _ : state) {
        document.getParagraph(paragraph, 0, pick(random));
        characters += paragraph.length;
        benchmark::DoNotOptimize(paragraph.text.data());
    }
    // The average paragraph length fetched, in characters, over all iterations.
    state.counters["chars_per_call"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}

}

// Args 0 and 1 run every benchmark on each book; the ratios below pair runs of the same book.
BENCHMARK(BM_TextLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRandomParagraph)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

ZELBO_BENCHMARK_RATIO("Text load (UTF-8) against one-pass decode", "BM_TextLoad/0", "BM_DecodeOnePass/0");
ZELBO_BENCHMARK_RATIO("Text load (windows-1251) against one-pass decode", "BM_TextLoad/1", "BM_DecodeOnePass/1");

ZELBO_BENCHMARK_MAIN();
