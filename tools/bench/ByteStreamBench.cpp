// Sequential reading through a ByteStream over a plain file against a bare
// read loop with the same block size: what the stream's buffering costs a
// loader's scan.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "sources/ByteStream.h"
#include "sources/PlainFileSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace {

// 32 << 20 is 33,554,432 bytes. An existing file is reused only at exactly this size.
constexpr std::uint64_t FileSize = 32u << 20;

// A 32 MiB file of text-like bytes in the temporary folder, made once and
// kept for later runs.
const std::string& benchFile()
{
    // The lambda runs once per process. A missing file makes file_size fail and return a value
    // other than FileSize, so the file is then rewritten.
    static const std::string path = [] {
        auto file = std::filesystem::temp_directory_path() / "zelbo-bench-bytestream-32m.txt";
        std::error_code error;
        if (std::filesystem::file_size(file, error) != FileSize) {
            // The fixed seed gives the same bytes on every rebuild.
            std::mt19937 random(7);
            std::vector<char> block(1 << 20);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            // Writes 1 MiB blocks, and 32 of them exactly fill FileSize.
            for (std::uint64_t written = 0; written < FileSize; written += block.size()) {
                // About one byte in 27 becomes a newline and the rest are lowercase letters, so
                // the data reads as lines of text.
                for (auto& c : block)
                    c = static_cast<char>(random() % 27 == 0 ? '\n' : 'a' + random() % 26);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        return file.string();
    }();
    return path;
}

std::unique_ptr<zelbo::ByteStream> openStream()
{
    zelbo::FileOpenError error;
    auto file = zelbo::File::open(benchFile(), error);
    if (!file)
        return nullptr;
    // Passes the shared context's block size so that the stream fetches as much per read as the
    // plain loop does.
    return std::make_unique<zelbo::ByteStream>(std::make_unique<zelbo::PlainFileSource>(std::move(file), zelbo::bench::benchContext().context.blockSize));
}

void BM_ByteStreamGetByte(benchmark::State& state)
{
    auto stream = openStream();
    if (!stream) {
        state.SkipWithError("cannot open the benchmark file");
        return;
    }
    for (auto _ : state) {
        // Rewinds on every iteration so each pass scans the whole file. The loop ends at the first
        // negative getByte value.
        stream->seek(0);
        std::uint64_t sum = 0;
        for (int c; (c = stream->getByte()) >= 0;)
            sum += static_cast<unsigned>(c);
        // Keeps the sum live so the byte reads cannot be optimised away.
        benchmark::DoNotOptimize(sum);
    }
    // Counts the whole file for each iteration, so the reported rate is the scan throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}

void BM_ByteStreamReadChunks(benchmark::State& state)
{
    auto stream = openStream();
    if (!stream) {
        state.SkipWithError("cannot open the benchmark file");
        return;
    }
    // The chunk size is the benchmark argument, 4096 in the registration below.
    std::vector<unsigned char> chunk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        stream->seek(0);
        std::uint64_t sum = 0;
        for (int got; (got = stream->read(chunk.data(), static_cast<int>(chunk.size()))) > 0;) {
            for (int i = 0; i < got; ++i)
                sum += chunk[static_cast<std::size_t>(i)];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}

// The reference: read() of blocks of the stream's size straight from the file, each
// byte summed in the same way.
void BM_PlainReadLoop(benchmark::State& state)
{
    int descriptor = ::open(benchFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        state.SkipWithError("cannot open the benchmark file");
        return;
    }
    // Uses the same block size the stream is given, so the two scans differ only in how they are
    // read.
    std::vector<unsigned char> block(zelbo::bench::benchContext().context.blockSize);
    for (auto _ : state) {
        ::lseek(descriptor, 0, SEEK_SET);
        std::uint64_t sum = 0;
        // Stops at end of file (0) or on an error (negative).
        for (ssize_t got; (got = ::read(descriptor, block.data(), block.size())) > 0;) {
            for (ssize_t i = 0; i < got; ++i)
                sum += block[static_cast<std::size_t>(i)];
        }
        benchmark::DoNotOptimize(sum);
    }
    ::close(descriptor);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}

}

BENCHMARK(BM_ByteStreamGetByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteStreamReadChunks)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);

// The names must match those Google Benchmark reports. The chunked run carries its "/4096"
// argument suffix.
ZELBO_BENCHMARK_RATIO("ByteStream getByte scan against plain read loop", "BM_ByteStreamGetByte", "BM_PlainReadLoop");
ZELBO_BENCHMARK_RATIO("ByteStream read(4096) scan against plain read loop", "BM_ByteStreamReadChunks/4096",
    "BM_PlainReadLoop");

ZELBO_BENCHMARK_MAIN();
