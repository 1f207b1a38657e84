/*
 * Drives a ReaderController over a generated book through RecordingHost, which stands in for the
 * window and records repaints, timers, queued commands, clipboard text and error messages. The
 * fixture opens the book after any settings a test writes first. Each test then issues commands,
 * keys, typed text, timer ticks or taps, and checks the page start, the settings store and the
 * host's timers and queue. Timers never fire on their own, so time passes only when a test calls
 * timerTick.
 */
#include "view/ReaderController.h"

#include "view/CommandIds.h"
#include "view/CommandQueue.h"
#include "view/KeyMap.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "platform/SettingsStore.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using test::FakeDocument;

// A window that remembers what the controller asked of it.
class RecordingHost final : public WindowlessHost {
public:
    void invalidateAll() override { ++invalidated; }
    // Keeps the latest period per timer, and stopTimer erases the entry, so being present in
    // timers means running.
    void runTimer(ReaderTimer timer, std::int32_t periodMs) override { timers[timer] = periodMs; }
    void stopTimer(ReaderTimer timer) override { timers.erase(timer); }
    void queueCommand(int id) override { queue.queue(id); }
    int lastQueuedCommand() const override { return queue.last(); }
    bool autoscrollActive() const override { return autoscroll; }
    void setAutoscrollActive(bool active) override { autoscroll = active; }
    void setClipboardText(std::u16string_view text) override { clipboard = text; }
    void reportError(std::string_view message) override { messages.emplace_back(message); }

    bool running(ReaderTimer timer) const { return timers.count(timer) != 0; }
    // Drains the queue in order, so each check sees only the commands queued since the last drain.
    std::vector<int> takeQueue()
    {
        std::vector<int> ids;
        while (auto id = queue.takeFirst())
            ids.push_back(*id);
        return ids;
    }

    int invalidated { 0 };
    std::map<ReaderTimer, std::int32_t> timers;
    CommandQueue queue;
    bool autoscroll { false };
    std::u16string clipboard;
    std::vector<std::string> messages;
};

// Portrait page size; a quarter turn swaps these as the page's width and height.
constexpr std::int32_t Width = 240;
constexpr std::int32_t Height = 320;

class ReaderControllerTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    ~ReaderControllerTest() override { controller.reset(); }

    SettingsStore& store() { return books.settings; }

    // A started controller over a book of `count` paragraphs: "Paragraph N"
    // followed by twelve words. Settings written before this take effect.
    void open(int count)
    {
        // Keys are loaded from the same store before the controller is built, so the controller
        // starts with them.
        keys.load(store());
        controller = std::make_unique<ReaderController>(host, store(), keys, cache, device);
        controller->start(Width, Height);
        auto document = std::make_unique<FakeDocument>();
        for (int i = 0; i < count; ++i) {
            // Each paragraph is "Paragraph N" followed by twelve " wordW" pieces; for N = 25 that
            // is 12 + 10 × 6 + 2 × 7 = 86 characters.
            std::u16string text = u"Paragraph " + toUtf16(std::to_string(i));
            for (int w = 0; w < 12; ++w)
                text += u" word" + toUtf16(std::to_string(w));
            document->add(text);
        }
        // The Book takes ownership of the document; the name "book.txt" keys its bookmark section.
        auto book = Book::forDocument(books.context, std::move(document), "book.txt");
        book->fileState().loadBookmarks();
        controller->setBook(std::move(book));
        // Body 0 is the book's own text, and it must hold every generated paragraph.
        ASSERT_EQ(controller->book()->paragraphCount(0), count);
    }

    // Copies each byte into one char16_t, which is right for the ASCII digits and letters used
    // here.
    static std::u16string toUtf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    // Characters as a key delivers them when the map does not take it.
    void type(std::u16string_view text) { controller->typeText(text, false); }
    // A press and a release at the same point make one tap.
    void tap(Point point)
    {
        controller->stylusDown(point);
        controller->stylusUp(point);
    }

    Position start() const { return controller->model().formatter()->start(); }

    RecordingHost host;
    KeyMap keys;
    std::unique_ptr<ReaderController> controller;
};

TEST_F(ReaderControllerTest, ThePositionIsWrittenASecondAfterThePageStops)
{
    open(300);
    const std::string name = FileState::escape("book.txt");
    // Reads the escaped file's bookmark section, with an empty result when nothing is stored.
    auto stored = [&] { return store().getString("Bookmarks\\" + name, "", ""); };
    // Opening wrote the position; only the clock runs.
    EXPECT_EQ(host.timers, (std::map<ReaderTimer, std::int32_t> { { ReaderTimer::Clock, 1000 } }));
    // Stored as paragraph, offset and body, separated by commas.
    EXPECT_EQ(stored(), "0,0,0");

    controller->runCommand(command::PageForward);
    // The first page turn arms the save timer for one second.
    EXPECT_EQ(host.timers[ReaderTimer::Save], 1000);
    controller->runCommand(command::PageForward);
    EXPECT_EQ(stored(), "0,0,0") << "nothing is written while the pages turn";
    const Position shown = start();
    ASSERT_LT(Position {}, shown);
    // A repaint that moves nothing (the clock's) leaves the timer as it is.
    host.timers[ReaderTimer::Save] = 1;
    controller->timerTick(ReaderTimer::Clock);
    EXPECT_EQ(host.timers[ReaderTimer::Save], 1);

    // The save tick writes the current start to the store and to the file state, then stops its
    // timer.
    controller->timerTick(ReaderTimer::Save);
    EXPECT_EQ(stored(), std::to_string(shown.paragraph) + "," + std::to_string(shown.offset) + ",0");
    EXPECT_EQ(controller->book()->fileState().position(), shown);
    EXPECT_FALSE(host.running(ReaderTimer::Save)) << "runs again at the next move only";
    controller->timerTick(ReaderTimer::Clock);
    EXPECT_FALSE(host.running(ReaderTimer::Save));

    // Each clock tick repaints once.
    const int before = host.invalidated;
    controller->timerTick(ReaderTimer::Clock);
    EXPECT_EQ(host.invalidated, before + 1);
}

TEST_F(ReaderControllerTest, RotationTurnsThePageAndTheArrowKeys)
{
    open(50);
    // A right turn stores 900 and turns the page: its width becomes 320 and its height 240.
    controller->runCommand(command::RotateRight);
    EXPECT_EQ(store().getInt("Parameters", "Orientation", -1), 900);
    EXPECT_EQ(controller->model().geometry().orientation, 900);
    EXPECT_EQ(controller->model().geometry().pageWidth, Height);
    EXPECT_EQ(controller->model().geometry().pageHeight, Width);

    // Left runs what Up is bound to, Up Right's, Right Down's, Down Left's.
    for (int code : { 37, 38, 39, 40 })
        EXPECT_TRUE(controller->keyDown(code, false, false));
    // With the defaults 37→116, 38→112, 39→115 and 40→113, each arrow at 900 queues its clockwise
    // neighbour's command, which gives 112, 115, 113, 116.
    EXPECT_EQ(host.takeQueue(), (std::vector<int> { 112, 115, 113, 116 }));

    // "RotateButtons" is read when the view starts.
    store().writeInt("Parameters", "RotateButtons", 0);
    // Two left turns from 900 pass 0 and reach 2700.
    controller->runCommand(command::RotateLeft);
    controller->runCommand(command::RotateLeft);
    EXPECT_EQ(controller->model().geometry().orientation, 2700);
    EXPECT_EQ(store().getInt("Parameters", "Orientation", -1), 2700);
    controller->keyDown(37, false, false);
    EXPECT_EQ(host.takeQueue(), std::vector<int> { 113 }); // turned by 2700: Down's command

    // Past 2700 comes 0 again.
    controller->runCommand(command::RotateRight);
    EXPECT_EQ(controller->model().geometry().orientation, 0);
    EXPECT_EQ(store().getInt("Parameters", "Orientation", -1), 0);
}

TEST_F(ReaderControllerTest, TypedGoToParagraphOffsetAndPercent)
{
    open(1000);
    // Digits followed by g go to that paragraph, clear the input and hide the entry box.
    type(u"25g");
    EXPECT_EQ(start(), (Position { 25, 0, 0 }));
    EXPECT_TRUE(controller->typedInput().empty());
    EXPECT_FALSE(controller->entryBoxVisible());

    // Paragraph 25 is shorter than 301 characters: the next one's start.
    type(u"25:300g");
    // Paragraph 25 has 86 characters, so offset 300 lies past its end.
    EXPECT_EQ(start(), (Position { 26, 0, 0 }));

    type(u"50%");
    // 50% of 1000 paragraphs is paragraph 500.
    EXPECT_EQ(start(), (Position { 500, 0, 0 }));
    type(u"150%");
    // 150% lies outside the book: the page stays where it is and the input is cleared.
    EXPECT_EQ(start(), (Position { 500, 0, 0 }));
    EXPECT_TRUE(controller->typedInput().empty());
    type(u"100%");
    EXPECT_TRUE(controller->model().formatter()->atDocumentEnd()) << "the last page";
    EXPECT_TRUE(controller->typedInput().empty());

    // Control characters (Delete is one) are not typed: "25<Delete>g" goes to 25.
    type(u"25\x7F\x1B\x85g");
    EXPECT_EQ(start(), (Position { 25, 0, 0 }));
    EXPECT_TRUE(controller->typedInput().empty());

    // 3L: the paragraph holding character 3 x 2048 of the body.
    type(u"3L");
    // paragraphAt finds the paragraph that contains body character 6144, that is 3 × 2048.
    std::int32_t expected = controller->book()->paragraphAt(0, 6144);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(start(), (Position { expected, 0, 0 }));
}

// The status line numbers pages up to the one the body's length reaches, whose
// 2048 characters can lie past that length: that number, and any later one,
// shows the last page (it used to show the first).
TEST_F(ReaderControllerTest, TypedPageNumbersFromTheLastOnShowTheLastPage)
{
    open(1000);
    // The start of the paragraph one past the last one is the body's length in characters.
    const std::int32_t total = controller->book()->paragraphStart(0, 1000);
    // Integer division plus one: a length of 86000 would give 41 + 1 = 42.
    const std::int32_t lastPage = total / 2048 + 1;
    ASSERT_GT(lastPage, 3);
    struct Case {
        std::int32_t page;
        bool last;
    };
    // The page before the last jumps to its own paragraph; the last page, one past it and the
    // largest int32 all show the last page.
    const Case cases[] = { { lastPage - 1, false }, { lastPage, true }, { lastPage + 1, true }, { 2147483647, true } };
    for (const auto& c : cases) {
        // "10g" first moves back to paragraph 10, so each case has to move the page itself.
        type(u"10g");
        type(toUtf16(std::to_string(c.page)) + u"L");
        EXPECT_TRUE(controller->typedInput().empty()) << c.page;
        EXPECT_EQ(controller->model().formatter()->atDocumentEnd(), c.last) << c.page;
        if (!c.last) {
            EXPECT_EQ(start(), (Position { controller->book()->paragraphAt(0, c.page * 2048), 0, 0 })) << c.page;
        }
        // Both the page before the last and the last page lie past paragraph 900 of 1000.
        EXPECT_GT(start().paragraph, 900) << c.page;
    }
}

TEST_F(ReaderControllerTest, EntryBoxHidesAfterTwoSecondsButTheTextGoesOn)
{
    open(100);
    type(u"25");
    EXPECT_EQ(controller->typedInput(), u"25");
    // Typing shows the entry box and arms a 2000 ms timer to hide it.
    EXPECT_TRUE(controller->entryBoxVisible());
    EXPECT_EQ(host.timers[ReaderTimer::EntryBox], 2000);
    // The tick hides the box and stops its timer but keeps the text, so a later "g" still
    // completes "25g".
    controller->timerTick(ReaderTimer::EntryBox);
    EXPECT_FALSE(controller->entryBoxVisible());
    EXPECT_FALSE(host.running(ReaderTimer::EntryBox));
    EXPECT_EQ(controller->typedInput(), u"25");
    type(u"g");
    EXPECT_EQ(start(), (Position { 25, 0, 0 }));

    type(u"1234567890123456");
    // The input holds at most 15 characters, so the sixteenth digit is dropped.
    EXPECT_EQ(controller->typedInput(), u"123456789012345");
    type(u"\t");
    // Tab clears the input and hides the box.
    EXPECT_TRUE(controller->typedInput().empty());
    EXPECT_FALSE(controller->entryBoxVisible());
}

TEST_F(ReaderControllerTest, BackspaceAndSlashWithNothingTyped)
{
    open(20);
    type(u"\b");
    type(u"/");
    // With empty input, Backspace and slash are not editing keys; they queue 32775 and then 32776.
    EXPECT_EQ(host.takeQueue(), (std::vector<int> { 32775, 32776 }));
    type(u"7");
    // After a digit, Backspace only erases it and queues nothing.
    type(u"\b");
    EXPECT_TRUE(controller->typedInput().empty());
    EXPECT_TRUE(host.takeQueue().empty());
    EXPECT_FALSE(controller->entryBoxVisible());
}

TEST_F(ReaderControllerTest, AutoscrollStartsAndStopsWithPageForward)
{
    // Written before open, so the controller reads it when it starts.
    store().writeInt("Parameters", "AutoscrollEnable", 1);
    open(300);
    controller->runCommand(command::PageForward);
    EXPECT_TRUE(controller->autoscrollRunning());
    EXPECT_TRUE(host.autoscroll);
    // The default timeout of 9 seconds gives a 9000 ms period.
    EXPECT_EQ(host.timers[ReaderTimer::Autoscroll], 9000); // "AutoscrollTimeout" seconds
    Position afterFirstStep = start();
    // Starting moves one line at once, and each tick moves again.
    EXPECT_LT(Position {}, afterFirstStep); // one line at once
    controller->timerTick(ReaderTimer::Autoscroll);
    Position afterSecondStep = start();
    EXPECT_LT(afterFirstStep, afterSecondStep);

    controller->runCommand(command::PageForward); // stops, without moving
    EXPECT_EQ(start(), afterSecondStep);
    EXPECT_FALSE(host.autoscroll);
    // A tick that arrives after the stop moves nothing and leaves the timer stopped.
    controller->timerTick(ReaderTimer::Autoscroll);
    EXPECT_FALSE(controller->autoscrollRunning());
    EXPECT_FALSE(host.running(ReaderTimer::Autoscroll));
    EXPECT_EQ(start(), afterSecondStep);

    // Two line steps from the start lie within the first page, so one page back reaches the start.
    controller->runCommand(command::PageBackward);
    EXPECT_EQ(start(), Position {});
    EXPECT_FALSE(controller->autoscrollRunning());
}

TEST_F(ReaderControllerTest, AutoscrollByPagesAndNeverFasterThanOnceASecond)
{
    store().writeInt("Parameters", "AutoscrollEnable", 1);
    store().writeInt("Parameters", "AutoscrollMode", 1);
    // A timeout of 0 is raised to a one-second period.
    store().writeInt("Parameters", "AutoscrollTimeout", 0);
    open(300);
    const Position firstPageEnd = controller->model().formatter()->end();
    controller->runCommand(command::LineForward);
    EXPECT_EQ(host.timers[ReaderTimer::Autoscroll], 1000);
    // In by-page mode LineForward also starts scrolling, and the first step moves the start to
    // where the first page ended.
    EXPECT_EQ(start(), firstPageEnd);

    // Whatever clears the frame's flag stops scrolling at the next tick.
    controller->focusLost();
    controller->timerTick(ReaderTimer::Autoscroll);
    // The tick that finds the flag cleared stops scrolling without moving the page.
    EXPECT_EQ(start(), firstPageEnd);
    EXPECT_FALSE(controller->autoscrollRunning());
}

TEST_F(ReaderControllerTest, TapOnTheStatusStripJumpsAlongTheBook)
{
    open(300);
    for (int i = 0; i < 3; ++i)
        controller->runCommand(command::PageForward);
    ASSERT_LT(Position {}, start());
    // x = 14 in the bottom ten pixels: the start of the body.
    tap({ 14, Height - 4 });
    EXPECT_EQ(start(), Position {});

    // Near the right end of the gauge: far into the book.
    tap({ Width - controller->clockAreaWidth() - 15, Height - 4 });
    EXPECT_GT(start().paragraph, 250);
}

}
}
