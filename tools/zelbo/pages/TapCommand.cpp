// zelbo tap: what a tap at one point of a page does, found by the reading
// view's own code with the real fonts: the link followed and where it goes,
// the note or bookmark text shown, the word looked up and its article.

#include "tools/zelbo/Command.h"
#include "tools/zelbo/pages/OffscreenApplication.h"
#include "tools/zelbo/pages/PageOptions.h"
#include "tools/zelbo/pages/PagesContext.h"

#include "view/KeyMap.h"
#include "view/ReaderController.h"
#include "dictionary/DictionaryList.h"
#include "dictionary/HunspellStems.h"
#include "encodings/Utf.h"
#include "layout/PageFormatter.h"
#include "platform/SettingsStore.h"
#include "qt/QtDrawDevice.h"
#include "reading/Book.h"
#include "sources/ArchivePath.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

namespace zelbo::cli {

namespace {

// The tap command's entry in the command table, looked up by name and passed to usageError when
// the options do not parse.
const Command& tapCommand()
{
    return commandNamed("tap");
}

// The view's window, which has nothing to show: beeps and messages are noted.
class ToolHost final : public WindowlessHost {
public:
    // Each beep the controller asks for is only counted; nothing sounds.
    void beep() override { ++beeps; }
    // Errors go to stderr, so stdout carries the answer alone.
    void reportError(std::string_view message) override { std::cerr << "Error: " << message << '\n'; }

    int beeps { 0 };
};

// Parsed options. The two flags stay empty when not given, and the stored setting is then left as
// it is.
struct TapOptions {
    std::string book;
    std::int32_t width { 240 };
    std::int32_t height { 320 };
    Position from;
    Point point;
    std::optional<std::string> dictionary;
    std::optional<std::string> configDir;
    std::optional<bool> notePopup;
    std::optional<bool> tapZones;
};

// Reads "X,Y" as two non-negative whole numbers split at the first comma. "120,200" gives (120,
// 200), while "1,2,3", "12," and "-1,5" give nothing: each part must be read to its end and both
// values must be at least zero.
std::optional<Point> parsePoint(std::string_view text)
{
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    Point point;
    auto read = [](std::string_view part, std::int32_t& value) {
        auto [end, code] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && code == std::errc {} && end == part.data() + part.size() && value >= 0;
    };
    if (!read(text.substr(0, comma), point.x) || !read(text.substr(comma + 1), point.y))
        return std::nullopt;
    return point;
}

std::optional<TapOptions> parseOptions(std::span<const std::string> words, std::string& error)
{
    constexpr std::string_view Known[] = { "from", "size", "dict", "config-dir", "note-popup", "tap-zones" };
    // parse accepts any option name; unknown ones are turned away just below, so the message names
    // the first stray one.
    auto arguments = Arguments::parse(words, {}, error);
    if (!arguments)
        return std::nullopt;
    if (auto unknown = arguments->unknownOptions(Known); !unknown.empty()) {
        error = "unknown option --" + unknown.front();
        return std::nullopt;
    }
    if (arguments->positional().size() != 2) {
        error = "give the book and the point X,Y";
        return std::nullopt;
    }
    TapOptions options;
    options.book = arguments->positional()[0];
    auto point = parsePoint(arguments->positional()[1]);
    if (!point) {
        error = "the point is X,Y in pixels of the window, such as 120,200";
        return std::nullopt;
    }
    options.point = *point;
    if (!readPageSize(*arguments, 20000, options.width, options.height, error)
        || !readStartPosition(*arguments, options.from, error))
        return std::nullopt;
    // This check comes after the size is read, so the default 240x320 window applies when --size
    // is absent; for example, 240,100 lies outside it.
    if (options.point.x >= options.width || options.point.y >= options.height) {
        error = "the point lies outside the " + std::to_string(options.width) + "x" + std::to_string(options.height)
            + " window";
        return std::nullopt;
    }
    options.dictionary = arguments->option("dict");
    options.configDir = arguments->option("config-dir");
    // Both flags take only 0 or 1, and an absent one leaves its optional empty.
    for (auto [name, target] : { std::pair { "note-popup", &options.notePopup }, { "tap-zones", &options.tapZones } }) {
        // A malformed number shows up as a message in `error`, not as an empty result.
        auto value = arguments->integerOption(name, error);
        if (!error.empty())
            return std::nullopt;
        if (value && *value != 0 && *value != 1) {
            error = "--" + std::string(name) + " takes 0 or 1";
            return std::nullopt;
        }
        if (value)
            *target = *value != 0;
    }
    return options;
}

std::string utf8(std::u16string_view text)
{
    std::string out;
    appendUtf8(out, text);
    return out;
}

std::string lineOf(Book& book, const Position& position)
{
    Paragraph paragraph;
    book.getParagraph(paragraph, position.body, position.paragraph);
    // A negative paragraph length is read as zero, which gives an empty line.
    return utf8({ paragraph.text.data(), static_cast<std::size_t>(std::max(paragraph.length, 0)) });
}

// One line per fact, tab-separated: what the tap did, then its details.
void report(const ReaderController& view, Book& book, std::string& out)
{
    using Kind = ReaderController::TapResult::Kind;
    // The tap has already run. The page printed for page turns and links is the formatter's start
    // after it, which is where the tap left the view.
    const auto& tap = view.lastTap();
    const Position page = view.model().formatter()->start();
    switch (tap.kind) {
    case Kind::Nothing:
        // A tap that picked up a word but found no article reports the word; one with no text did
        // nothing.
        if (tap.text.empty())
            out += "nothing\n";
        else
            out += "word\t" + utf8(tap.text) + "\tnot found\n";
        return;
    // A tap that only closed a popup is reported as doing nothing on the page.
    case Kind::ClosedPopup:
        out += "nothing\n";
        return;
    case Kind::StatusLine:
        out += "status line\tpage " + formatPosition(page) + '\n';
        return;
    case Kind::PageBack:
    case Kind::PageForward:
        out += std::string(tap.kind == Kind::PageBack ? "page back" : "page forward") + "\tpage " + formatPosition(page)
            + '\n';
        return;
    case Kind::Bookmark:
        out += "bookmark\t" + utf8(tap.text) + '\n';
        return;
    case Kind::Link:
        out += "link\t" + utf8(tap.target) + '\t' + formatPosition(tap.position) + "\tpage " + formatPosition(page)
            + '\n';
        // The text of the target paragraph is printed, so the place the link leads to can be
        // checked by its words.
        out += "line\t" + lineOf(book, tap.position) + '\n';
        return;
    case Kind::Note: {
        out += "note\t" + utf8(tap.target) + '\t' + formatPosition(tap.position) + '\n';
        std::string text = utf8(tap.text);
        // Each line of the note goes on its own tab-indented line, so "a\nb" gives "\ta" and
        // "\tb". Because the loop runs while from <= size, an empty note still gives one empty
        // line and a trailing newline gives an empty last one.
        for (std::size_t from = 0; from <= text.size();) {
            std::size_t end = std::min(text.find('\n', from), text.size());
            out += "\t" + text.substr(from, end - from) + '\n';
            from = end + 1;
        }
        return;
    }
    case Kind::BrokenLink:
        out += "link\t" + utf8(tap.target) + "\tnot in the book (beep)\n";
        return;
    case Kind::ExternalLink:
        out += "link\t" + utf8(tap.target) + "\texternal (beep)\n";
        return;
    case Kind::Word:
        out += "word\t" + utf8(tap.text) + '\t' + formatPosition(tap.position) + '\n';
        if (!tap.notice.empty())
            out += "notice\t" + utf8(tap.notice) + '\n';
        // The paragraph of the book at the tap's position is printed as the article line.
        out += "article\t" + lineOf(book, tap.position) + '\n';
        return;
    }
}

}

// Parses the options and writes the dictionary and flag options into the stored settings. It then
// builds the reader controller, taps once at the point and prints the report. Every failure
// returns before anything reaches stdout.
int runTap(std::span<const std::string> words)
{
    const Command& command = tapCommand();
    std::string error;
    auto options = parseOptions(words, error);
    if (!options)
        return usageError(command, error);

    OffscreenApplication application;
    PagesContext pages(options->configDir);
    LayoutContext& context = pages.context();
    SettingsStore& store = pages.settings();
    if (options->dictionary) {
        // The path is made absolute so the stored list holds the same path wherever the tool runs
        // from; storablePath turns away what the list cannot keep.
        const std::string path = std::filesystem::absolute(*options->dictionary).string();
        if (!storablePath(path))
            return failure("the dictionary list cannot hold a path containing '?': " + path);
        DictionaryList list = loadDictionaryList(store);
        // A path that is already listed is reused rather than added twice, and its index is saved
        // with the list.
        auto known = std::find(list.paths.begin(), list.paths.end(), path);
        if (known == list.paths.end())
            known = list.paths.insert(list.paths.end(), path);
        saveDictionaryList(store, list.paths, static_cast<std::int32_t>(known - list.paths.begin()));
    }
    // These are written before the controller is built from the store below.
    if (options->notePopup)
        store.writeInt(settings::section::Parameters, settings::NotePopup.name, *options->notePopup ? 1 : 0);
    if (options->tapZones)
        store.writeInt(settings::section::Parameters, settings::TapZones, *options->tapZones ? 1 : 0);

    auto book = openBookOrReport(context, options->book);
    if (!book)
        return 1;
    // `opened` keeps a reference because `book` is moved into the controller; report reads
    // paragraphs through it.
    Book& opened = *book;

    std::string out;
    {
        // A 1x1 image gives the controller a device to measure fonts with; nothing painted on it
        // is kept.
        QImage surface(1, 1, QImage::Format_RGB32);
        QPainter painter(&surface);
        QtDrawDevice device(painter);
        ToolHost host;
        KeyMap keys;
        keys.load(store);
        ReaderController view(host, store, keys, context.fonts, device);
        view.setHunspellFolders(systemHunspellFolders());
        // Popups are no smaller than the interface's text, as in the reader.
        view.setInterfaceFontSize(QFontInfo(QGuiApplication::font()).pixelSize());
        view.start(options->width, options->height);
        view.setBook(std::move(book));
        view.model().goToPosition(options->from);
        // When the formatter starts somewhere other than where it was asked to go, the position
        // cannot be shown, and the run fails before any tap.
        if (view.model().formatter()->start() != options->from) {
            painter.end();
            return failure("nothing to show from " + formatPosition(options->from));
        }
        out += "page\t" + formatPosition(view.model().formatter()->start()) + '\n';
        // A press and a release at the same point make the tap; lastTap holds its result for
        // report.
        view.stylusDown(options->point);
        view.stylusUp(options->point);
        report(view, opened, out);
    }
    // The answer goes out in one write; a flush or stream error makes the exit code a failure.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure("could not write the answer");
    return 0;
}

}
