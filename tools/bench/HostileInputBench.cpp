// Time and peak memory of opening books made to hurt the reader, each against
// the bound it must stay within. Every case runs in a child process of its
// own, so its peak resident memory is its own; the line printed for it gives
// the outcome (the message the user sees, or what was loaded), the processor
// time and the peak, each as a fraction of its bound, and the wall time. The
// bound is on processor time (user and system), which the other work of a
// shared machine changes far less than the wall time.
//
// The giant paragraph cases (with Qt: they lay out with the real fonts) also
// time each page turn forward and backward in the middle of the paragraph,
// against the bound of one turn.
//
//   build/bin/bench_hostileinput [CASE...]

#include "document/DocumentContext.h"
#include "document/StyleTable.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "sources/ByteStream.h"
#include "sources/SourceOpener.h"
#include "sources/ZipArchive.h"

#ifdef ZELBO_HAVE_QT
#include "tools/bench/BenchContext.h"

#include "layout/DisplaySettings.h"
#include "layout/PageFormatter.h"
#include "layout/ReadingView.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"
#include "qt/QtPictureDecoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#endif

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelbo {
namespace {

namespace fs = std::filesystem;

// Writes raw deflate data of `count` copies of `byte` to `out`, a megabyte
// at a time, and answers how many bytes it wrote.
std::uint64_t writeDeflatedRun(std::ofstream& out, const std::string& prefix, char byte, std::uint64_t count,
    const std::string& suffix)
{
    // Zeroing the stream leaves zalloc and zfree as Z_NULL, so zlib uses its own allocators. Level
    // 1 with negative window bits gives raw deflate with no zlib header or trailer, which is what
    // a ZIP member of method 8 holds.
    z_stream stream {};
    deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string block(1 << 20, byte);
    std::vector<unsigned char> buffer(1 << 16);
    std::uint64_t written = 0;
    // Calls deflate until one call leaves room in the 64 KiB buffer, the usual zlib sign that it
    // has no more output for this input and flush mode. Each filled part goes straight to the file
    // and into the count.
    auto feed = [&](const char* data, std::size_t size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            std::size_t produced = buffer.size() - stream.avail_out;
            out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(produced));
            written += produced;
        } while (stream.avail_out == 0);
    };
    feed(prefix.data(), prefix.size(), Z_NO_FLUSH);
    // The run is fed in chunks of the 1 MiB block, so memory stays small whatever the count. For
    // example, 0xFFFFFFF0 bytes make 4,095 full chunks and a last one of 1,048,560 bytes.
    for (std::uint64_t left = count; left > 0;) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        left -= take;
        feed(block.data(), take, Z_NO_FLUSH);
    }
    feed(suffix.data(), suffix.size(), Z_FINISH);
    deflateEnd(&stream);
    return written;
}

// Appends value least significant byte first, one byte per step. Calls with value 0 lay down zero
// fields.
void little(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP of one deflated member: `prefix`, `count` copies of `byte`, `suffix`,
// whose headers claim `claimedSize` (the true size when 0).
fs::path deflatedZip(const fs::path& path, const std::string& name, const std::string& prefix, char byte,
    std::uint64_t count, const std::string& suffix, std::uint32_t claimedSize = 0)
{
    const std::uint64_t size = prefix.size() + count + suffix.size();
    // Size fields hold 32 bits, so the true size is capped at 0xFFFFFFFF. The body of
    // 2,200,000,000 letters and the 0xFFFFFFF0 line feeds fit as they are.
    const std::uint32_t claimed = claimedSize ? claimedSize : static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
    std::ofstream out(path, std::ios::binary);
    std::string header;
    // Writes the local file header: signature, version needed 20, flags 0, method 8 (deflate),
    // then eight zero bytes for time, date and CRC-32. The compressed size isn't known until the
    // data is written, and its field sits at offset 4 + 2 + 2 + 2 + 8 = 18.
    little(header, 0x04034B50, 4);
    little(header, 20, 2);
    little(header, 0, 2);
    little(header, 8, 2);
    little(header, 0, 8);
    little(header, 0, 4); // compressed size, written below
    little(header, claimed, 4);
    little(header, name.size(), 2);
    little(header, 0, 2);
    header += name;
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    const std::uint64_t compressed = writeDeflatedRun(out, prefix, byte, count, suffix);
    std::string central;
    // Writes the central directory record with the same fields and the compressed size, now known.
    // Twelve zero bytes cover the extra and comment lengths, disk number and attributes, and the
    // local header offset is 0, the start of the file.
    little(central, 0x02014B50, 4);
    little(central, 0x0314, 2);
    little(central, 20, 2);
    little(central, 0, 2);
    little(central, 8, 2);
    little(central, 0, 8);
    little(central, compressed, 4);
    little(central, claimed, 4);
    little(central, name.size(), 2);
    little(central, 0, 12);
    little(central, 0, 4);
    central += name;
    std::string end;
    // Writes the end record for one entry. The central directory starts right after the local
    // header and its data, hence header.size() + compressed.
    little(end, 0x06054B50, 4);
    little(end, 0, 4);
    little(end, 1, 2);
    little(end, 1, 2);
    little(end, central.size(), 4);
    little(end, header.size() + compressed, 4);
    little(end, 0, 2);
    out.write(central.data(), static_cast<std::streamsize>(central.size()));
    out.write(end.data(), static_cast<std::streamsize>(end.size()));
    out.close();
    // The compressed size in the local header.
    std::fstream patch(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string size32;
    little(size32, compressed, 4);
    // Offset 18, as counted above. The stream was closed first, and in-and-out mode reopens the
    // file without truncating it.
    patch.seekp(18);
    patch.write(size32.data(), 4);
    return path;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The peak resident memory of this process so far, in megabytes.
double peakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss counts kilobytes, so dividing by 1024 gives megabytes. It is a high-water
    // mark and never goes down.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A step's answer that also fails a bound of its own (a page turn's time)
// starts with this mark.
constexpr std::string_view OverOwnBound = "OVER: ";

// settings, reporter and styles are declared before context, so they are constructed before its
// initializer passes them in. The style table is filled afterwards, in the body.
struct Context {
    Context()
        : context { { settings, reporter, 65536 }, styles, nullptr }
    {
        loadStyleTable(styles, settings);
    }
    MemorySettingsStore settings;
    CollectingErrorReporter reporter;
    StyleTable styles;
    DocumentContext context;
};

// Opens the book and reads its first, middle and last paragraphs, as the
// reader does when it shows the start, jumps and goes to the end.
std::string openBook(const std::string& path)
{
    // Uses a fresh Context for each open, so the reporter's messages belong to this book alone.
    // Each message is cut to 110 characters and quoted after the outcome.
    Context c;
    auto book = Book::open(c.context, path);
    std::string told;
    for (const auto& message : c.reporter.messages)
        told += "; \"" + message.substr(0, 110) + "\"";
    if (!book)
        return "no book" + told;
    Paragraph paragraph;
    const std::int32_t count = book->paragraphCount(0);
    std::int64_t characters = 0;
    // Reads the first, middle and last indices. With 13 paragraphs they are 0, 6 and 12; with one
    // paragraph, all three read paragraph 0.
    for (std::int32_t i : { 0, count / 2, count - 1 }) {
        book->getParagraph(paragraph, 0, i);
        characters += paragraph.length;
    }
    char line[160];
    std::snprintf(line, sizeof line, "opened: %d paragraphs, body of %d characters, source %u bytes", count,
        book->document().bodyLength(0), book->sourceSize());
    return line + told;
}

#ifdef ZELBO_HAVE_QT
// A FictionBook book whose whole text is one paragraph of `characters`
// characters of words, as a badly converted book is.
void writeGiantParagraph(const fs::path& path, std::size_t characters)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section><p>";
    std::string chunk;
    std::uint32_t seed = 5;
    // The fixed seed makes every run write the same text. Each word is one letter repeated 1 to 9
    // times, then a space. Chunks are built to just over 1 MiB and the last is cut to what is
    // left, so exactly `characters` ASCII bytes reach the paragraph.
    for (std::size_t written = 0; written < characters;) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            seed = seed * 1103515245u + 12345u;
            chunk.append(1 + (seed >> 16) % 9, static_cast<char>('a' + (seed >> 8) % 26));
            chunk += ' ';
        }
        chunk.resize(std::min(chunk.size(), characters - written));
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += chunk.size();
    }
    out << "</p></section></body></FictionBook>\n";
}

// Opens the book in a reading view of 600 x 800 with the real fonts and the
// default settings, shows the middle of its longest paragraph, then turns
// Turns pages forward and as many back, timing each turn.
std::string turnPagesInside(const std::string& path, double boundMilliseconds)
{
    constexpr int Turns = 20;
    // The offscreen platform lets the run go without a display unless one is already set. The
    // application must exist before fonts and images are used, and its argc and argv stay alive as
    // long as it does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "bench_hostileinput";
    char* qtArgv[] = { name, nullptr };
    QGuiApplication application(qtArgc, qtArgv);
    std::string text;
    {
        bench::BenchContext c;
        QtFontBackend backend;
        c.fonts.setBackend(&backend);
        QImage surface(1, 1, QImage::Format_RGB32);
        QPainter painter(&surface);
        QtDrawDevice device(painter);
        // Peak memory is read three times. Each reading is a high-water mark, so it includes the
        // ones before it.
        const double base = peakMegabytes();
        auto loadStart = std::chrono::steady_clock::now();
        auto book = Book::open(c.context, path);
        if (!book)
            return "no book";
        // A linear scan for the longest paragraph; on a tie it keeps the earlier one.
        std::int32_t longest = 0;
        for (std::int32_t i = 1; i < book->paragraphCount(0); ++i) {
            if (book->paragraphLength(0, i) > book->paragraphLength(0, longest))
                longest = i;
        }
        const std::int32_t length = book->paragraphLength(0, longest);
        const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
        // The first page fetches the paragraph: all of it is read and decoded.
        auto firstStart = std::chrono::steady_clock::now();
        ReadingView view(c.fonts, device, DisplaySettings::read(c.settings));
        view.resize(600, 800);
        view.attachBook(std::move(book));
        const double firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstStart).count();
        const double loaded = peakMegabytes();

        using Clock = std::chrono::steady_clock;
        auto milliseconds = [](Clock::time_point from) {
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        };
        auto start = Clock::now();
        // Goes to offset length / 2: for the paragraph of 52,428,800 characters, that is
        // 26,214,400.
        view.goToPosition({ longest, length / 2, 0 });
        const double show = milliseconds(start);
        double forward = 0;
        double backward = 0;
        std::int32_t moved = 0;
        // forward and backward keep the slowest single turn, not the sum. moved adds the
        // characters each turn passed over, taken from the formatter's start offset before and
        // after the turn.
        for (int i = 0; i < Turns; ++i) {
            const std::int32_t before = view.formatter()->start().offset;
            start = Clock::now();
            view.scrollView(false, ReadingView::Page);
            forward = std::max(forward, milliseconds(start));
            moved += view.formatter()->start().offset - before;
        }
        for (int i = 0; i < Turns; ++i) {
            const std::int32_t before = view.formatter()->start().offset;
            start = Clock::now();
            view.scrollView(true, ReadingView::Page);
            backward = std::max(backward, milliseconds(start));
            moved += before - view.formatter()->start().offset;
        }
        const double turned = peakMegabytes();
        // moved must be positive, so turns that leave the view where it was can't pass, however
        // fast they are.
        const bool within = forward <= boundMilliseconds && backward <= boundMilliseconds && moved > 0;
        char line[512];
        std::snprintf(line, sizeof line,
            "paragraph of %d characters loaded in %.2f s, its first page (the paragraph fetched) in %.2f s; its "
            "middle shown in %.1f ms; the slowest of %d page turns forward %.1f ms, backward %.1f ms (bound %.0f ms, "
            "%d characters paged over); peak memory %.0f MB before the book, %.0f MB once shown, %.0f MB after the "
            "turns",
            length, loadSeconds, firstSeconds, show, Turns, forward, backward, boundMilliseconds, moved, base, loaded,
            turned);
        // OverOwnBound tells measure to mark the case out of bounds even when its processor time
        // and memory are within their bounds.
        text = std::string(within ? "" : OverOwnBound) + line;
        // The backend is declared after c and is destroyed first, so the fonts are flushed and
        // detached from it before that.
        c.fonts.flushFonts();
        c.fonts.setBackend(nullptr);
    }
    return text;
}
#endif

// The command line selects a case by name, and the report prints the name. The bounds are compared
// with the child's processor seconds and peak megabytes.
struct Case {
    const char* name;
    const char* what;
    double boundSeconds;
    double boundMegabytes;
    // Makes the input in `folder` (outside the measured time) and gives the
    // step to measure.
    std::function<std::function<std::string()>(const fs::path& folder)> prepare;
};

std::string fictionBook(const std::string& body, const std::string& doctype = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype + "<FictionBook><body>" + body + "</body></FictionBook>";
}

// Writes depth opening tags, each followed by a letter, then depth closing tags, all inside
// `around` when one is given. For example, nested("p", 2, "x") is "<x><p>t<p>t</p></p></x>".
std::string nested(const std::string& element, int depth, const std::string& around = {})
{
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * (2 * element.size() + 6));
    if (!around.empty())
        text += "<" + around + ">";
    for (int i = 0; i < depth; ++i)
        text += "<" + element + ">t";
    for (int i = 0; i < depth; ++i)
        text += "</" + element + ">";
    if (!around.empty())
        text += "</" + around + ">";
    return text;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "entities", "FB2 of 2 MB: one 64 KiB entity used 2,400 times", 2, 128,
            [](const fs::path& folder) {
                // Each reference expands to 65,536 bytes, so the 2,400 of them stand for
                // 157,286,400 bytes of text.
                std::string body = "<p>";
                for (int i = 0; i < 2400; ++i)
                    body += "&big; ";
                body += "</p>";
                auto path = folder / "entities.fb2";
                writeFile(path, fictionBook(body, "<!DOCTYPE FictionBook [<!ENTITY big \"" + std::string(65536, 'x') + "\">]>\n"));
                return [path] { return openBook(path.string()); };
            } },
        { "sections", "FB2: 100,000 nested sections", 5, 256,
            [](const fs::path& folder) {
                auto path = folder / "sections.fb2";
                writeFile(path, fictionBook(nested("section", 100000)));
                return [path] { return openBook(path.string()); };
            } },
        { "emphasis", "FB2: 100,000 nested emphasis in one paragraph", 5, 256,
            [](const fs::path& folder) {
                auto path = folder / "emphasis.fb2";
                writeFile(path, fictionBook(nested("emphasis", 100000, "p")));
                return [path] { return openBook(path.string()); };
            } },
        { "paragraphs", "FB2: 100,000 nested paragraphs", 5, 256,
            [](const fs::path& folder) {
                auto path = folder / "paragraphs.fb2";
                writeFile(path, fictionBook(nested("p", 100000)));
                return [path] { return openBook(path.string()); };
            } },
        { "runs", "FB2: 3 million runs in one paragraph", 10, 512,
            [](const fs::path& folder) {
                // 1,500,000 copies of the 19-byte "a<strong>b</strong>", two runs each, make the 3
                // million runs. The reserve of 28,500,010 bytes lets the body grow in one
                // allocation.
                std::string body = "<p>";
                body.reserve(3000000 / 2 * 19 + 10);
                for (int i = 0; i < 3000000 / 2; ++i)
                    body += "a<strong>b</strong>";
                body += "</p>";
                auto path = folder / "runs.fb2";
                writeFile(path, fictionBook(body));
                return [path] { return openBook(path.string()); };
            } },
        { "zip-claims", "ZIP member claiming 1 GB that inflates 10 MB of zeros", 2, 128,
            [](const fs::path& folder) {
                // A line of text first, so that the member is read as a text book.
                auto path = deflatedZip(folder / "zeros.zip", "zeros.txt", "zeros:\n", '\0', 10 << 20, "", 1u << 30);
                // The member is named after a backslash following the archive's path. Its headers
                // claim 1,073,741,824 bytes, while it inflates to 10,485,767.
                return [path] { return openBook(path.string() + "\\zeros.txt"); };
            } },
        { "zip-deep", "ZIP of 750 members with 64 KB names of 32,000 folders (48 MB)", 2, 256,
            [](const fs::path& folder) {
                auto path = folder / "deep.zip";
                std::ofstream out(path, std::ios::binary);
                std::string deep;
                // 32,000 copies of "d/" make 64,000 characters, and substr(0, 65000) keeps them
                // all. With the index added, each name is 64,001 to 64,003 bytes, under the 65,535
                // that a 16-bit length holds.
                for (int i = 0; i < 32000; ++i)
                    deep += "d/";
                std::string central;
                std::uint64_t offset = 0;
                for (int i = 0; i < 750; ++i) {
                    std::string name = deep.substr(0, 65000) + std::to_string(i);
                    std::string header;
                    little(header, 0x04034B50, 4);
                    little(header, 20, 2);
                    little(header, 0, 2);
                    // Method 0 and sixteen zero bytes for time, date, CRC and both sizes: every
                    // member is empty, and only its name is large.
                    little(header, 0, 2);
                    little(header, 0, 16);
                    little(header, name.size(), 2);
                    little(header, 0, 2);
                    header += name;
                    out.write(header.data(), static_cast<std::streamsize>(header.size()));
                    little(central, 0x02014B50, 4);
                    little(central, 0x0314, 2);
                    little(central, 20, 2);
                    little(central, 0, 22);
                    little(central, name.size(), 2);
                    little(central, 0, 12);
                    little(central, offset, 4);
                    central += name;
                    // offset moves past each local header, so each central record points at its
                    // own header. After the loop, offset is where the central directory starts.
                    offset += header.size();
                }
                std::string end;
                little(end, 0x06054B50, 4);
                little(end, 0, 4);
                little(end, 750, 2);
                little(end, 750, 2);
                little(end, central.size(), 4);
                little(end, offset, 4);
                little(end, 0, 2);
                out.write(central.data(), static_cast<std::streamsize>(central.size()));
                out.write(end.data(), static_cast<std::streamsize>(end.size()));
                out.close();
                return [path] {
                    Context c;
                    FileOpenError error;
                    // Only the directory is read, and no member is opened. The outcome is either
                    // that the archive was listed or the refusal.
                    ZipArchive archive(File::open(path.string(), error), c.context);
                    return std::string(archive.readDirectory() ? "listed" : "refused: \"Invalid or unsupported ZIP file\"");
                };
            } },
        { "zip-overlap", "ZIP: 1,000 central records over one 1 MB member, one opened", 2, 128,
            [](const fs::path& folder) {
                auto single = deflatedZip(folder / "one.zip", "a.txt", "", 'a', 1 << 20, "");
                std::ifstream in(single, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // The local header with the streaming flag, then 1,000 central
                // records that all point at it.
                const std::size_t centralAt = bytes.find("PK\x01\x02");
                std::string local = bytes.substr(0, centralAt);
                // Byte 6 of a local header, and byte 8 of a central record (after the 4-byte
                // signature and the two versions), are the low byte of the flags. 0x08 sets bit 3
                // in both.
                local[6] = 0x08;
                std::string record = bytes.substr(centralAt, bytes.find("PK\x05\x06") - centralAt);
                record[8] = 0x08;
                std::string central;
                for (int i = 0; i < 1000; ++i) {
                    // Each copy keeps the fixed 46-byte part, with its local header offset of 0,
                    // and takes a name from 1000.txt to 1999.txt. Byte 28 is the low byte of the
                    // name length, here 8.
                    std::string copy = record.substr(0, 46) + std::to_string(1000 + i) + ".txt";
                    copy[28] = static_cast<char>((copy.size() - 46) & 0xFF);
                    central += copy;
                }
                std::string end;
                little(end, 0x06054B50, 4);
                little(end, 0, 4);
                little(end, 1000, 2);
                little(end, 1000, 2);
                little(end, central.size(), 4);
                little(end, local.size(), 4);
                little(end, 0, 2);
                auto path = folder / "overlap.zip";
                writeFile(path, local + central + end);
                // 1500.txt is the 501st of the records, all of which lead to the same member.
                return [path] { return openBook(path.string() + "\\1500.txt"); };
            } },
        { "zip-linefeeds-512", "ZIP member of 512 MB of line feeds", 15, 512,
            [](const fs::path& folder) {
                auto path = deflatedZip(folder / "linefeeds.zip", "lines.txt", "", '\n', 512u << 20, "");
                return [path] { return openBook(path.string() + "\\lines.txt"); };
            } },
        { "zip-linefeeds", "ZIP member of line feeds inflating to 4 GB", 15, 512,
            [](const fs::path& folder) {
                // 0xFFFFFFF0 is 4,294,967,280 bytes, 15 below the largest 32-bit size, so the true
                // size still fits the headers.
                auto path = deflatedZip(folder / "linefeeds.zip", "lines.txt", "", '\n', 0xFFFFFFF0u, "");
                return [path] { return openBook(path.string() + "\\lines.txt"); };
            } },
        { "zip-2g-characters", "ZIP member (about 4 MB) of a body of 2.2 billion characters", 60, 512,
            [](const fs::path& folder) {
                // Puts 2,200,000,000 letters in one paragraph, more than the 2,147,483,647 that a
                // signed 32-bit count can hold.
                auto path = deflatedZip(folder / "body.zip", "body.fb2",
                    "<?xml version=\"1.0\"?>\n<FictionBook><body><p>", 'a', 2200000000u, "</p></body></FictionBook>");
                return [path] { return openBook(path.string() + "\\body.fb2"); };
            } },
        { "pdb-past-end", "Palm DOC whose 65,000 records lie past the end", 1, 64,
            [](const fs::path& folder) {
                // Builds a 78-byte Palm database header: name at 0, type and creator at 60,
                // big-endian record count at 76. The count is 65,001: record 0 and 65,000 text
                // records.
                std::string bytes(78, '\0');
                bytes.replace(0, 4, "Book");
                bytes.replace(60, 8, "TEXtREAd");
                const std::uint32_t records = 65000;
                bytes[76] = static_cast<char>((records + 1) >> 8);
                bytes[77] = static_cast<char>((records + 1) & 0xFF);
                // The header, 65,001 eight-byte list entries and 2 pad bytes: 78 + 520,008 + 2 =
                // 520,088.
                const std::uint32_t dataStart = 78 + 8 * (records + 1) + 2;
                auto big32 = [&bytes](std::uint32_t value) {
                    for (int i = 0; i < 4; ++i)
                        bytes += static_cast<char>(value >> (24 - 8 * i));
                };
                for (std::uint32_t i = 0; i <= records; ++i) {
                    // Record 0 is the 16 bytes at dataStart. Each later record starts 65,535 bytes
                    // after the one before, the first at 520,104. The file ends after record 0, so
                    // every text record lies past the end. The last, at 4,260,229,569, still fits
                    // 32 bits.
                    big32(i == 0 ? dataStart : dataStart + 16 + (i - 1) * 65535u);
                    big32(i);
                }
                bytes += std::string(2, '\0');
                // Record 0 holds compression 1, two unused bytes and a text length of 0. Then come
                // the record count, a record size of 0xFFFF matching the stride above, and four
                // zero bytes.
                bytes += std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8); // not compressed
                bytes += static_cast<char>(records >> 8);
                bytes += static_cast<char>(records & 0xFF);
                bytes += std::string("\xFF\xFF\x00\x00\x00\x00", 6);
                auto path = folder / "past.pdb";
                writeFile(path, bytes);
                return [path] { return openBook(path.string()); };
            } },
        { "text-no-breaks", "200 MB text without a line break", 10, 128,
            [](const fs::path& folder) {
                auto path = folder / "long.txt";
                std::ofstream out(path, std::ios::binary);
                // 200 writes of a 1 MiB block: 209,715,200 bytes of one letter.
                std::string block(1 << 20, 'w');
                for (int i = 0; i < 200; ++i)
                    out.write(block.data(), static_cast<std::streamsize>(block.size()));
                out.close();
                return [path] { return openBook(path.string()); };
            } },
        { "bookmarks", "per-file state of 80,000 bookmarks", 2, 256,
            [](const fs::path&) {
                return [] {
                    MemorySettingsStore store;
                    std::vector<SettingsValue> values;
                    values.push_back({ "", SettingsValue::Type::String, 0, "1,0,0" });
                    // 7,919 shares no factor with 80,000 = 2^7 * 5^4, so (i * 7919) % 80000 visits
                    // every position once, out of order: 0, 7,919, 15,838 and so on.
                    for (int i = 0; i < 80000; ++i)
                        values.push_back({ std::to_string(i), SettingsValue::Type::String, 0,
                            std::to_string((i * 7919) % 80000) + ",0,0,Bookmark " + std::to_string(i) });
                    store.replaceSection("Bookmarks\\book.txt", values);
                    // The printed time covers only FileState's construction, loading and abandon.
                    // The bound still applies to the child's whole processor time, including
                    // filling the store.
                    auto start = std::chrono::steady_clock::now();
                    FileState state("/books/book.txt", store);
                    state.loadBookmarks();
                    state.abandon();
                    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    char line[96];
                    std::snprintf(line, sizeof line, "%d bookmarks loaded in %.3f s", state.bookmarkCount(), seconds);
                    return std::string(line);
                };
            } },
#ifdef ZELBO_HAVE_QT
        { "giant-paragraph", "FB2 whose text is one paragraph of 50 MB: page turns in its middle", 60, 640,
            [](const fs::path& folder) {
                auto path = folder / "giant.fb2";
                writeGiantParagraph(path, 50u << 20);
                // Writes 52,428,800 characters, with each page turn bound to 50 ms.
                return [path] { return turnPagesInside(path.string(), 50); };
            } },
        { "giant-paragraph-10", "the same with a paragraph of 10 MB, to compare memory", 20, 640,
            [](const fs::path& folder) {
                auto path = folder / "giant10.fb2";
                writeGiantParagraph(path, 10u << 20);
                return [path] { return turnPagesInside(path.string(), 50); };
            } },
        { "picture", "PNG claiming 30000x30000 pixels", 1, 128,
            [](const fs::path&) {
                return [] {
                    QImage small(8, 8, QImage::Format_RGB32);
                    small.fill(Qt::red);
                    QByteArray bytes;
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::WriteOnly);
                    small.save(&buffer, "PNG");
                    std::vector<unsigned char> png(bytes.begin(), bytes.end());
                    // Offsets 16 and 20 are the IHDR width and height, after the 8-byte signature
                    // and the chunk's length and type. Both become 30000, big-endian, while the
                    // pixel data stays 8 x 8.
                    for (std::size_t at : { std::size_t { 16 }, std::size_t { 20 } }) {
                        png[at] = 0;
                        png[at + 1] = 0;
                        png[at + 2] = 30000 >> 8;
                        png[at + 3] = 30000 & 0xFF;
                    }
                    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset
                    // 12. It is stored at 16 + 13 = 29, so the altered header is still consistent.
                    auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
                    for (int i = 0; i < 4; ++i)
                        png[29 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
                    QtPictureDecoder decoder;
                    auto picture = decoder.decode(png, "image/png", 600, 800, 0);
                    return std::string(picture ? "decoded" : "no picture (the empty space of its place)");
                };
            } },
#endif
    };
    return all;
}

// Runs the step in a child and gives its outcome, wall time and peak memory.
void measure(const Case& c, const fs::path& folder)
{
    // prepare runs before the clock starts and before the fork, so neither the wall time nor the
    // child's processor time includes making the input.
    auto step = c.prepare(folder);
    int pipe[2];
    // The pipe carries the outcome text from child to parent. If it can't be made, the case prints
    // nothing.
    if (::pipe(pipe) != 0)
        return;
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string outcome;
        // An exception becomes the outcome instead of ending the child. _exit below skips static
        // destructors and stdio flushing in the child's copy of the process, so each outcome
        // leaves only through the pipe.
        try {
            outcome = step();
        } catch (const std::exception& error) {
            outcome = std::string("exception: ") + error.what();
        }
        (void)!::write(pipe[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string outcome;
    char buffer[512];
    // Reads until end of file, which comes once the child's write end closes at its exit, since
    // the parent closed its own copy above.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto toSeconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    const double seconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    double megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A signal or a nonzero exit replaces whatever was read with CRASHED and the raw wait status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        outcome = "CRASHED (status " + std::to_string(status) + ")";
    // The case is out of bounds when either bound is passed or the child crashed; rfind from 0 is
    // a prefix test.
    bool within = seconds <= c.boundSeconds && megabytes <= c.boundMegabytes && outcome.rfind("CRASHED", 0) != 0;
    if (outcome.starts_with(OverOwnBound)) {
        within = false;
        outcome.erase(0, OverOwnBound.size());
    }
    std::printf("%-18s %7.2f s of %4.0f s (%.2f)  %7.1f MB of %5.0f MB (%.2f)  wall %6.2f s  %s\n    %s: %s\n",
        c.name, seconds, c.boundSeconds, seconds / c.boundSeconds, megabytes, c.boundMegabytes,
        megabytes / c.boundMegabytes, wall, within ? "within bounds" : "OUT OF BOUNDS", c.what, outcome.c_str());
    std::fflush(stdout);
}

}
}

int main(int argc, char** argv)
{
    using namespace zelbo;
    // Names the folder by process id, so two runs at once don't share inputs.
    const fs::path folder = fs::temp_directory_path() / ("zelbo-hostile-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("case               processor time (bound, ratio)  peak memory (bound, ratio)\n");
    for (const Case& c : cases()) {
        // With no arguments every case runs. Otherwise a case runs only when some argument equals
        // its name, and an unknown name selects nothing.
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (!wanted)
            continue;
        measure(c, folder);
        std::error_code ignored;
        // Removes the inputs after each case, so the large ones don't pile up in the temporary
        // folder.
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            fs::remove(entry.path(), ignored);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
