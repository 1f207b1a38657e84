// A deflated ZIP member read through its stream against one raw inflate of the
// whole member, and what seeking back in a deflated member costs, with the
// points a read keeps and with points given to a fresh open.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "sources/ByteStream.h"
#include "sources/ZipArchive.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr const char* Archive = "zip/tolstoy_voina_i_mir_kniga1.fb2.zip";

// Lets a stream read the archive the benchmark keeps.
class BorrowedSource final : public zelbo::DataSource {
public:
    explicit BorrowedSource(zelbo::DataSource& source)
        : m_source(source)
    {
    }
    std::uint32_t blockSize() const override { return m_source.blockSize(); }
    std::uint32_t size() override { return m_source.size(); }
    int readBlock(unsigned char* buffer) override { return m_source.readBlock(buffer); }
    void seekBlock(std::uint32_t position) override { m_source.seekBlock(position); }
    void describe(zelbo::Message& text) override { m_source.describe(text); }

private:
    zelbo::DataSource& m_source;
};

// The archive with its single member open.
std::unique_ptr<zelbo::ZipArchive> openArchive()
{
    auto path = zelbo::bench::corpusFile(Archive);
    if (!path)
        return nullptr;
    zelbo::FileOpenError error;
    auto file = zelbo::File::open(path->string(), error);
    if (!file)
        return nullptr;
    auto archive = std::make_unique<zelbo::ZipArchive>(std::move(file), zelbo::bench::benchContext().context);
    std::string name;
    if (!archive->readDirectory() || !archive->singleMember(name) || !archive->openMember(name))
        return nullptr;
    return archive;
}

void BM_ZipMemberStream(benchmark::State& state)
{
    auto archive = openArchive();
    if (!archive) {
        state.SkipWithError("the corpus archive is not here");
        return;
    }
    std::vector<unsigned char> chunk(4096);
    for (auto _ : state) {
        zelbo::ByteStream stream(std::make_unique<BorrowedSource>(*archive));
        while (stream.read(chunk.data(), static_cast<int>(chunk.size())) > 0)
            benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive->size()));
}

// The member's deflate data, found through its local header once.
struct Member {
    std::vector<unsigned char> packed;
    std::size_t size { 0 };
};

std::optional<Member> loadMember()
{
    auto path = zelbo::bench::corpusFile(Archive);
    if (!path)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    std::vector<unsigned char> file { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    auto little = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | file[at + static_cast<std::size_t>(i)];
        return value;
    };
    if (file.size() < 30 || little(0, 4) != 0x04034B50 || little(8, 2) != 8)
        return std::nullopt;
    std::size_t start = 30 + little(26, 2) + little(28, 2);
    std::size_t packed = little(18, 4);
    if (start + packed > file.size())
        return std::nullopt;
    return Member { { file.begin() + static_cast<std::ptrdiff_t>(start),
                        file.begin() + static_cast<std::ptrdiff_t>(start + packed) },
        little(22, 4) };
}

// The reference: one raw inflate of the whole member into a buffer of its size.
void BM_RawInflateWholeMember(benchmark::State& state)
{
    auto member = loadMember();
    if (!member) {
        state.SkipWithError("the corpus archive is not here");
        return;
    }
    std::vector<unsigned char> out(member->size);
    for (auto _ : state) {
        z_stream stream {};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = member->packed.data();
        stream.avail_in = static_cast<uInt>(member->packed.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("the member does not inflate");
        inflateEnd(&stream);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * member->size));
}

// Seeking from the member's last block back to its middle: the stream starts
// the member again and inflates forward to the middle. Only the way back is
// timed.
void BM_ZipSeekBackToMiddle(benchmark::State& state)
{
    auto archive = openArchive();
    if (!archive) {
        state.SkipWithError("the corpus archive is not here");
        return;
    }
    const std::uint32_t size = archive->size();
    for (auto _ : state) {
        // A fresh stream each time, so the middle is not still buffered.
        state.PauseTiming();
        zelbo::ByteStream stream(std::make_unique<BorrowedSource>(*archive));
        stream.seek(size - 1);
        benchmark::DoNotOptimize(stream.getByte());
        state.ResumeTiming();
        stream.seek(size / 2);
        benchmark::DoNotOptimize(stream.getByte());
    }
    state.counters["seek points"] = static_cast<double>(archive->seekPointCount());
    state.counters["seek point KiB"] = static_cast<double>(archive->seekPointBytes()) / 1024;
}

// A book opened again from its index: a fresh open of the member is given
// the points a whole read kept, and goes straight to the middle.
void BM_ZipAdoptedPointsToMiddle(benchmark::State& state)
{
    auto first = openArchive();
    if (!first) {
        state.SkipWithError("the corpus archive is not here");
        return;
    }
    std::vector<unsigned char> block(first->blockSize());
    while (first->readBlock(block.data()) > 0) { }
    const std::vector<zelbo::ResumePoint> points = first->resumePoints();
    for (auto _ : state) {
        state.PauseTiming();
        auto archive = openArchive();
        state.ResumeTiming();
        if (!archive->adoptResumePoints(points))
            state.SkipWithError("the points do not fit");
        zelbo::ByteStream stream(std::make_unique<BorrowedSource>(*archive));
        stream.seek(archive->size() / 2);
        benchmark::DoNotOptimize(stream.getByte());
    }
}

}

BENCHMARK(BM_ZipMemberStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInflateWholeMember)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipSeekBackToMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipAdoptedPointsToMiddle)->Unit(benchmark::kMillisecond);

ZELBO_BENCHMARK_RATIO("deflated member through ByteStream against one raw inflate", "BM_ZipMemberStream",
    "BM_RawInflateWholeMember");
ZELBO_BENCHMARK_RATIO("seeking back to the middle against one raw inflate", "BM_ZipSeekBackToMiddle",
    "BM_RawInflateWholeMember");
ZELBO_BENCHMARK_RATIO("the middle from adopted points against one raw inflate", "BM_ZipAdoptedPointsToMiddle",
    "BM_RawInflateWholeMember");

ZELBO_BENCHMARK_MAIN();
