// Reading what an EPUB says about itself: a package of 100,000 items, spine
// entries and contents entries (the most a book keeps) through
// readEpubPackage, against a bare parse of the same package and NCX by expat
// with empty handlers, which is the most a reader over expat can hope for;
// and the three EPUBs of the corpus from their archives.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "platform/File.h"
#include "sources/EpubArchive.h"
#include "sources/EpubPackage.h"
#include "sources/ZipArchive.h"

#include <expat.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace {

constexpr std::size_t Entries = 100000;

// Members looked up by hash, as ZipEpubMembers looks them up.
class MapMembers final : public zelbo::EpubMembers {
public:
    bool exists(std::string_view path) override { return members.contains(std::string(path)); }
    std::optional<std::string> read(std::string_view path, std::size_t limit, bool* tooLarge) override
    {
        auto found = members.find(std::string(path));
        if (found == members.end())
            return std::nullopt;
        if (found->second.size() > limit) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        return found->second;
    }

    std::unordered_map<std::string, std::string> members;
};

// A book of Entries chapters, each in the spine and the NCX, the NCX nested
// three levels deep.
const MapMembers& largeBook()
{
    static const MapMembers book = [] {
        MapMembers book;
        book.members["META-INF/container.xml"] = "<container><rootfiles><rootfile full-path='OEBPS/content.opf' "
                                                 "media-type='application/oebps-package+xml'/></rootfiles></container>";
        std::string opf = "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='2.0'>"
                          "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>Large</dc:title>"
                          "<dc:language>en</dc:language></metadata><manifest>"
                          "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>";
        std::string spine = "<spine toc='ncx'>";
        std::string ncx = "<ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'><navMap>";
        for (std::size_t i = 0; i + 1 < Entries; ++i) {
            const std::string id = "c" + std::to_string(i);
            const std::string href = "Text/chapter%20" + std::to_string(i) + ".xhtml";
            opf += "<item id='" + id + "' href='" + href + "' media-type='application/xhtml+xml'/>";
            spine += "<itemref idref='" + id + "'/>";
            book.members["OEBPS/Text/chapter " + std::to_string(i) + ".xhtml"] = "<html/>";
            ncx += "<navPoint id='n" + id + "'><navLabel><text>Chapter " + std::to_string(i)
                + "</text></navLabel><content src='" + href + "#start'/>";
            // Three levels: each third point closes itself and its parents.
            if (i % 3 == 2)
                ncx += "</navPoint></navPoint></navPoint>";
        }
        for (std::size_t open = (Entries - 1) % 3; open > 0; --open)
            ncx += "</navPoint>";
        book.members["OEBPS/content.opf"] = opf + "</manifest>" + spine + "</spine></package>";
        book.members["OEBPS/toc.ncx"] = ncx + "</navMap></ncx>";
        return book;
    }();
    return book;
}

void BM_EpubPackageLarge(benchmark::State& state)
{
    MapMembers book = largeBook();
    for (auto _ : state) {
        zelbo::EpubPackage package;
        if (zelbo::readEpubPackage(book, package) != zelbo::EpubError::None || package.spine.size() != Entries - 1
            || package.contents.size() != Entries - 1) {
            state.SkipWithError("the large book did not read whole");
            return;
        }
        benchmark::DoNotOptimize(package.contents.data());
    }
}
BENCHMARK(BM_EpubPackageLarge)->Unit(benchmark::kMillisecond);

void BM_ExpatParseLarge(benchmark::State& state)
{
    const MapMembers& book = largeBook();
    for (auto _ : state) {
        for (const char* path : { "OEBPS/content.opf", "OEBPS/toc.ncx" }) {
            const std::string& bytes = book.members.at(path);
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) { }, [](void*, const XML_Char*) { });
            XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) { });
            XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
            XML_ParserFree(parser);
        }
    }
}
BENCHMARK(BM_ExpatParseLarge)->Unit(benchmark::kMillisecond);

ZELBO_BENCHMARK_RATIO("EPUB package of 100,000 entries against a bare expat parse", "BM_EpubPackageLarge",
    "BM_ExpatParseLarge");

// The corpus books, each opened as the reader opens one: the archive's
// directory, its members listed, the package read.
void BM_EpubCorpus(benchmark::State& state)
{
    const char* const books[] = { "epub/debian_live_manual_en.epub", "epub/twain_tom_sawyer_en.calibre.epub",
        "epub/tolstoy_voina_i_mir_kniga1.pandoc.epub" };
    auto path = zelbo::bench::corpusFile(books[state.range(0)]);
    if (!path) {
        state.SkipWithError("the corpus is absent");
        return;
    }
    for (auto _ : state) {
        zelbo::FileOpenError error;
        zelbo::ZipArchive archive(zelbo::File::open(path->string(), error), zelbo::bench::benchContext().context);
        zelbo::EpubPackage package;
        if (!archive.readDirectory()) {
            state.SkipWithError("not an archive");
            return;
        }
        zelbo::ZipEpubMembers members(archive);
        if (zelbo::readEpubPackage(members, package) != zelbo::EpubError::None) {
            state.SkipWithError("not a book");
            return;
        }
        benchmark::DoNotOptimize(package.spine.data());
    }
}
BENCHMARK(BM_EpubCorpus)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}

ZELBO_BENCHMARK_MAIN();
