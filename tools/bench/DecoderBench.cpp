// The decoders of the code page table against ICU's one-call conversion of the
// same bytes. The input is a corpus book cut into 4096-byte paragraphs, the
// way the plain-text loader converts a book; each decoder produces a
// SharedArray of the exact length per paragraph, as the loader needs it.

#include "tools/bench/BenchSupport.h"

#include "encodings/CodePageTable.h"

#include <unicode/ucnv.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using zelbo::CodePageTable;

constexpr std::size_t ParagraphBytes = 4096;

struct Book {
    std::vector<unsigned char> bytes;
    std::vector<std::pair<std::size_t, std::size_t>> paragraphs; // offset, length
};

// Cuts at 4096 bytes, backing off so no UTF-8 sequence is split (a no-op for
// single-byte text, whose high bytes are rarely all continuation-like).
Book loadBook(const char* relative, bool utf8)
{
    Book book;
    auto path = zelbo::bench::corpusFile(relative);
    if (!path)
        return book;
    std::ifstream in(*path, std::ios::binary);
    book.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (std::size_t offset = 0; offset < book.bytes.size();) {
        std::size_t end = std::min(book.bytes.size(), offset + ParagraphBytes);
        while (utf8 && end < book.bytes.size() && end > offset + 1 && (book.bytes[end] & 0xC0) == 0x80)
            --end;
        book.paragraphs.emplace_back(offset, end - offset);
        offset = end;
    }
    return book;
}

const Book& cyrillicBook()
{
    static const Book book = loadBook("txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt", false);
    return book;
}

const Book& utf8Book()
{
    static const Book book = loadBook("txt/ru/pushkin_kapitanskaya_dochka.utf8.txt", true);
    return book;
}

// A table without any platform converter: its 1251 row uses the built-in
// table and its UTF-8 row the own decoder.
const CodePageTable& ownDecoders()
{
    static const auto table = CodePageTable::build([](std::uint32_t) { return false; });
    return *table;
}

void decodeWith(benchmark::State& state, const CodePageTable& table, std::uint32_t codePage, const Book& book,
    CodePageTable::DecoderKind expected)
{
    if (book.bytes.empty()) {
        state.SkipWithError("corpus book not found");
        return;
    }
    const int32_t row = table.indexOfCodePage(codePage);
    if (row < 0 || table.row(row)->decoder != expected) {
        state.SkipWithError("the table has no row of the wanted kind");
        return;
    }
    for (auto _ : state) {
        for (const auto& [offset, length] : book.paragraphs) {
            auto text = table.decode(row, book.bytes.data() + offset, length);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.bytes.size()));
}

void icuToUChars(benchmark::State& state, const char* converterName, const Book& book)
{
    if (book.bytes.empty()) {
        state.SkipWithError("corpus book not found");
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(converterName, &status), ucnv_close);
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU has no such converter");
        return;
    }
    // ICU gets a ready output buffer: the reference is the bare conversion.
    std::vector<UChar> out(ParagraphBytes * 2 + 16);
    for (auto _ : state) {
        for (const auto& [offset, length] : book.paragraphs) {
            status = U_ZERO_ERROR;
            int32_t units = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                reinterpret_cast<const char*>(book.bytes.data() + offset), static_cast<int32_t>(length), &status);
            benchmark::DoNotOptimize(units);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.bytes.size()));
}

void BM_OwnTableDecode1251(benchmark::State& state)
{
    decodeWith(state, ownDecoders(), 1251, cyrillicBook(), CodePageTable::DecoderKind::Table);
}

void BM_OwnUtf8Decode(benchmark::State& state)
{
    decodeWith(state, ownDecoders(), 65001, utf8Book(), CodePageTable::DecoderKind::Utf8);
}

void BM_PlatformDecode1251(benchmark::State& state)
{
    decodeWith(state, zelbo::codePageTable(), 1251, cyrillicBook(), CodePageTable::DecoderKind::Platform);
}

void BM_PlatformDecodeUtf8(benchmark::State& state)
{
    decodeWith(state, zelbo::codePageTable(), 65001, utf8Book(), CodePageTable::DecoderKind::Platform);
}

void BM_IcuToUChars1251(benchmark::State& state)
{
    icuToUChars(state, "windows-1251", cyrillicBook());
}

void BM_IcuToUCharsUtf8(benchmark::State& state)
{
    icuToUChars(state, "utf-8", utf8Book());
}

}

BENCHMARK(BM_OwnTableDecode1251);
BENCHMARK(BM_PlatformDecode1251);
BENCHMARK(BM_IcuToUChars1251);
BENCHMARK(BM_OwnUtf8Decode);
BENCHMARK(BM_PlatformDecodeUtf8);
BENCHMARK(BM_IcuToUCharsUtf8);

ZELBO_BENCHMARK_RATIO("Own 1251 table decode against ucnv_toUChars", "BM_OwnTableDecode1251", "BM_IcuToUChars1251");
ZELBO_BENCHMARK_RATIO("ICU 1251 row decode against ucnv_toUChars", "BM_PlatformDecode1251", "BM_IcuToUChars1251");
ZELBO_BENCHMARK_RATIO("Own UTF-8 decode against ucnv_toUChars", "BM_OwnUtf8Decode", "BM_IcuToUCharsUtf8");
ZELBO_BENCHMARK_RATIO("ICU UTF-8 row decode against ucnv_toUChars", "BM_PlatformDecodeUtf8", "BM_IcuToUCharsUtf8");

ZELBO_BENCHMARK_MAIN();
