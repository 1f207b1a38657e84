#pragma once

#include "view/CommandQueue.h"
#include "view/KeyMap.h"
#include "view/ReaderController.h"
#include "view/ReaderControllerHost.h"

#include "dictionary/DictionaryCompiler.h"
#include "document/Picture.h"
#include "reading/Book.h"
#include "tests/layout/LayoutFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelbo::test {

// A window that counts what the controller asked of it.
class TapHost final : public WindowlessHost {
public:
    void repaintRect(const Rect&) override { ++repaints; }
    void queueCommand(int id) override { queue.queue(id); }
    int lastQueuedCommand() const override { return queue.last(); }
    void beep() override { ++beeps; }
    void reportError(std::string_view message) override { messages.emplace_back(message); }
    void configureDictionaries() override { ++dialogs; }
    // The dialogs answer as the test scripts them, Cancel unless told.
    bool askFindText(FindRequest& request) override { return onFind && onFind(request); }
    bool askBookmarkText(std::u16string& text) override { return onBookmark && onBookmark(text); }
    bool askFileFormat(FormatRequest& request) override { return onFormat && onFormat(request); }
    ContentsChoice chooseContents(const ContentsTree& tree, FileState& contents, Book& book) override
    {
        return onContents ? onContents(tree, contents, book) : std::nullopt;
    }
    void showAbout(const Message& program, const std::vector<Message>& information) override
    {
        aboutProgram = program.text();
        aboutInformation = messageLines(information);
    }
    void setWaitCursor(bool waiting) override { waitCursor += waiting ? 1 : -1; }
    void openExternalLink(std::u16string_view address) override { externalLinks.emplace_back(address); }

    std::function<bool(FindRequest&)> onFind;
    std::function<bool(std::u16string&)> onBookmark;
    std::function<bool(FormatRequest&)> onFormat;
    std::function<ContentsChoice(const ContentsTree&, FileState&, Book&)> onContents;
    std::string aboutProgram;
    std::string aboutInformation;
    int waitCursor { 0 };
    std::vector<std::u16string> externalLinks;
    int repaints { 0 };
    int beeps { 0 };
    int dialogs { 0 };
    CommandQueue queue;
    std::vector<std::string> messages;
};

// Every picture decodes to at most 60 x 30 pixels, whatever its bytes.
class SmallPictures final : public PictureDecoder {
public:
    std::shared_ptr<const Picture> decode(const std::vector<unsigned char>&, std::string_view, std::int32_t maxWidth,
        std::int32_t maxHeight, std::int32_t) override
    {
        auto picture = std::make_shared<Picture>();
        picture->width = std::min(maxWidth, 60);
        picture->height = std::min(maxHeight, 30);
        return picture;
    }
};

// A reading view at 240x320 with the fixed-metrics fonts, over books opened
// from files as the reader opens them.
class TapFixture : public ::testing::Test, protected FixedMetricsWorld {
protected:
    static constexpr std::int32_t Width = 240;
    static constexpr std::int32_t Height = 320;

    ~TapFixture() override { controller.reset(); }

    SettingsStore& store() { return books.settings; }

    // Settings written before this take effect.
    void start(std::int32_t width = Width, std::int32_t height = Height)
    {
        keys.load(store());
        controller = std::make_unique<ReaderController>(host, store(), keys, cache, device);
        controller->start(width, height);
    }

    // Opens the book and shows it; false (with a failure) when it does not open.
    bool open(const std::filesystem::path& path)
    {
        if (!controller)
            start();
        auto book = Book::open(books.context, path.string());
        if (!book) {
            ADD_FAILURE() << "cannot open " << path;
            return false;
        }
        controller->setBook(std::move(book));
        return true;
    }

    Position pageStart() const { return controller->model().formatter()->start(); }
    void goTo(Position position) { controller->model().goToPosition(position); }

    // The window point over the middle of a character of the page, if shown.
    std::optional<Point> pointOf(const Position& position) const
    {
        const ReadingView& view = controller->model();
        const PageFormatter& page = *view.formatter();
        for (std::int32_t k = 0; k < page.columns(); ++k) {
            std::int32_t top = 0;
            for (const LayoutLine& line : page.columnLines(k)) {
                const Position& at = line.position;
                if (at.body == position.body && at.paragraph == position.paragraph && at.offset <= position.offset
                    && position.offset < at.offset + line.count && !(line.flags & LineFlag::PictureStrip)) {
                    std::int32_t x = k * view.geometry().columnWidth + page.margin() + line.x;
                    for (std::int32_t j = 0; j < position.offset - at.offset; ++j)
                        x += line.advances[static_cast<std::size_t>(j)];
                    x += line.advances[static_cast<std::size_t>(position.offset - at.offset)] / 2;
                    return view.geometry().pageToScreen({ x, top + line.height / 2 });
                }
                top += line.height;
            }
        }
        return std::nullopt;
    }

    // The first shown character of the page where `text` occurs in a
    // paragraph, at `offsetInText` characters into it.
    std::optional<Position> findOnPage(std::u16string_view text, std::int32_t offsetInText = 0)
    {
        const PageFormatter& page = *controller->model().formatter();
        Paragraph paragraph;
        for (const LayoutLine& line : page.lines()) {
            if (line.count == 0 || (line.flags & LineFlag::PictureStrip))
                continue;
            controller->book()->getParagraph(paragraph, line.position.body, line.position.paragraph);
            std::u16string_view all(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
            for (std::size_t at = all.find(text); at != std::u16string_view::npos; at = all.find(text, at + 1)) {
                Position found { line.position.paragraph, static_cast<std::int32_t>(at) + offsetInText,
                    line.position.body };
                if (pointOf(found))
                    return found;
            }
        }
        return std::nullopt;
    }

    void tap(Point point)
    {
        controller->stylusDown(point);
        controller->stylusUp(point);
    }
    // Down, a move `dx` to the right and back, up.
    void tapWithWobble(Point point, std::int32_t dx)
    {
        controller->stylusDown(point);
        controller->stylusMove({ point.x + dx, point.y });
        controller->stylusUp(point);
    }
    bool tapAt(const Position& position)
    {
        auto point = pointOf(position);
        if (!point) {
            ADD_FAILURE() << "not on the page: " << position.paragraph << ':' << position.offset;
            return false;
        }
        tap(*point);
        return true;
    }

    // The text of a display line of the page's body.
    std::u16string paragraphText(const Position& position)
    {
        Paragraph paragraph;
        controller->book()->getParagraph(paragraph, position.body, position.paragraph);
        return { paragraph.text.data(), static_cast<std::size_t>(paragraph.length) };
    }

    TapHost host;
    KeyMap keys;
    std::unique_ptr<ReaderController> controller;
};

// Compiles a dictd dictionary (NAME.index with NAME.dict or NAME.dict.dz)
// into a DICq file; false with a failure when it does not compile.
inline bool compileDictd(const std::filesystem::path& base, const std::filesystem::path& output)
{
    CompileOptions options;
    options.from = DictionarySourceFormat::Dictd;
    options.inputs = { base };
    options.output = output;
    options.localeTag = "en";
    CompileSummary summary;
    std::string error;
    if (!compileDictionary(options, summary, error, nullptr)) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

}
