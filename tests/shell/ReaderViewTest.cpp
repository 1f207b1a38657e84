/*
 * Drives ReaderView inside a shown frame with synthetic key and mouse events. It checks what
 * reaches the application's command queue, the controller's entry box and selection, the clipboard
 * and the view's timers. The helpers send each event straight to the view, and takeQueue drains
 * the queue so each check sees only what was queued since the last one.
 */
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "view/KeyMap.h"
#include "reading/Book.h"
#include "layout/PageFormatter.h"
#include "tests/shell/ShownFrame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

namespace zelbo {
namespace {

class ReaderViewTest : public test::ShownFrameTest {
protected:
    // Opens a book of `count` paragraphs in a shown frame.
    void open(int count, int words = 12)
    {
        openFrame(writeBook("view.txt", count, words), 240, 360);
        // An ASSERT failing inside openFrame only returns from it, so the fatal failure is checked
        // here before view is used.
        if (HasFatalFailure())
            return;
        ASSERT_GT(view->height(), 100);
        ASSERT_EQ(view->book()->paragraphCount(0), count);
    }

    void key(int qtKey, const QString& text = QString(), bool autoRepeat = false,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(view, &event);
    }

    void type(const QString& text)
    {
        for (QChar c : text)
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, QString(c));
    }

    std::vector<int> takeQueue()
    {
        std::vector<int> ids;
        // takeFirst yields nothing once the queue is empty; ids come out in the order they were
        // queued.
        while (auto id = app().commandQueue().takeFirst())
            ids.push_back(*id);
        return ids;
    }

    Position start() const { return view->model().formatter()->start(); }

    void mouse(QEvent::Type type, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
};

TEST_F(ReaderViewTest, DefaultKeysQueueTheirCommandsAndPageForward)
{
    open(300);
    key(Qt::Key_Down);
    key(Qt::Key_PageDown);
    key(Qt::Key_Space, " ");
    key(Qt::Key_Up);
    key(Qt::Key_PageUp);
    key(Qt::Key_Left);
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_End);
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(takeQueue(), (std::vector<int> { 113, 113, 113, 112, 112, 116, 116, 115, 115, 32771 }));

    // Queued commands run from the loop, not from the key handler.
    app().setMainWindow(frame.get());
    key(Qt::Key_PageDown);
    // Right after the key nothing has moved, since the handler only queues the command.
    EXPECT_EQ(start(), Position {});
    ASSERT_TRUE(test::runEventsUntil([&] { return app().commandQueue().isEmpty() && !(start() == Position {}); }));
    Position second = start();
    EXPECT_LT(Position {}, second);
    key(Qt::Key_Up);
    ASSERT_TRUE(test::runEventsUntil([&] { return start() == Position {}; }));
    app().setMainWindow(nullptr);
}

TEST_F(ReaderViewTest, AHeldKeyDoesNotQueueItsCommandTwice)
{
    open(50);
    key(Qt::Key_Down);
    // Repeats of a key whose command is still queued add nothing; neither does Space, which queues
    // the same id.
    key(Qt::Key_Down, QString(), true);
    key(Qt::Key_Down, QString(), true);
    key(Qt::Key_Space, " ", true);
    EXPECT_EQ(takeQueue(), std::vector<int> { 113 });
    key(Qt::Key_Down, QString(), true); // the queue ran: a repeat counts again
    EXPECT_EQ(takeQueue(), std::vector<int> { 113 });
}

TEST_F(ReaderViewTest, TypedKeysReachTheEntryBoxWhoseTimerRunsAndTabEmptiesIt)
{
    open(100);
    type("25");
    EXPECT_EQ(view->controller().typedInput(), u"25");
    EXPECT_TRUE(view->controller().entryBoxVisible());
    EXPECT_TRUE(view->isTimerActive(ReaderTimer::EntryBox));
    key(Qt::Key_Tab, "\t");
    EXPECT_TRUE(view->controller().typedInput().empty());
    EXPECT_FALSE(view->controller().entryBoxVisible());
    EXPECT_FALSE(view->isTimerActive(ReaderTimer::EntryBox));
}

TEST_F(ReaderViewTest, DoubleTapTogglesFullscreenExceptOnTheStatusStrip)
{
    open(20);
    // Three pixels above the bottom is on the status strip, where a double tap queues nothing.
    mouse(QEvent::MouseButtonDblClick, QPoint(50, view->height() - 3));
    EXPECT_TRUE(takeQueue().empty());
    frame->setAutoscrollActive(true);
    mouse(QEvent::MouseButtonDblClick, QPoint(50, 50));
    EXPECT_EQ(takeQueue(), std::vector<int> { 32771 });
    EXPECT_FALSE(frame->autoscrollActive());
}

TEST_F(ReaderViewTest, DraggingSelectsAndCopyJoinsParagraphsWithLineFeeds)
{
    open(20, 0);
    const auto& lines = view->model().formatter()->lines();
    ASSERT_GT(lines.size(), 4u);
    const int margin = view->model().settings().margins;
    // From the first character of paragraph 0 to the start of paragraph 3.
    int y0 = lines[0].height / 2;
    int y3 = lines[0].height + lines[1].height + lines[2].height + lines[3].height / 2;
    // margin plus the line's x, plus one, lands inside the line's first character.
    mouse(QEvent::MouseButtonPress, QPoint(margin + lines[0].x + 1, y0));
    mouse(QEvent::MouseMove, QPoint(margin + lines[3].x + 1, y3));
    mouse(QEvent::MouseButtonRelease, QPoint(margin + lines[3].x + 1, y3));
    EXPECT_EQ(view->controller().selection().start, (Position { 0, 0, 0 }));
    // The selection ends where paragraph 3 begins, so only 0 to 2 are copied, joined by line feeds
    // with none trailing.
    EXPECT_EQ(view->controller().selectedText(), u"Paragraph 0\nParagraph 1\nParagraph 2");

    frame->updateCommandStates();
    EXPECT_TRUE(frame->commandAction(command::Copy)->isEnabled());
    frame->dispatchCommand(command::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Paragraph 0\nParagraph 1\nParagraph 2");
}

TEST_F(ReaderViewTest, DeviceButtonsWorkOnlyWhileTheViewHoldsThem)
{
    open(20);
    // Maps key entry 0xC1 to command 113 and makes the view's controller the window that receives
    // such keys.
    context().keys.setEntry(0xC1, 113);
    context().keys.setHotKeyWindow(&view->controller());
    key(Qt::Key_VolumeUp);
    key(Qt::Key_VolumeDown); // not mapped: does nothing
    EXPECT_EQ(takeQueue(), std::vector<int> { 113 });
    context().keys.setHotKeyWindow(nullptr);
    key(Qt::Key_VolumeUp);
    EXPECT_TRUE(takeQueue().empty());
}

TEST_F(ReaderViewTest, TheClockTimerRunsOnceTheViewStartsTheSaveTimerOnceThePageMovesAndTheClockRepaints)
{
    open(300);
    EXPECT_FALSE(view->isTimerActive(ReaderTimer::Save));
    EXPECT_TRUE(view->isTimerActive(ReaderTimer::Clock));
    EXPECT_FALSE(view->isTimerActive(ReaderTimer::Autoscroll));

    // With nothing else happening, the clock's tick paints the whole view
    // again (the status line shows the time).
    struct PaintCounter : QObject {
        int whole { 0 };
        QWidget* watched { nullptr };
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (object == watched && event->type() == QEvent::Paint
                && static_cast<QPaintEvent*>(event)->rect() == watched->rect())
                ++whole;
            // Returning false lets every event go on to the view.
            return false;
        }
    } counter;
    counter.watched = view;
    // Lets the paints from opening pass first, so a whole-view paint counted later comes from the
    // clock.
    test::runEventsFor(50);
    view->installEventFilter(&counter);
    EXPECT_TRUE(test::runEventsUntil([&] { return counter.whole > 0; }, 3000)) << "no paint within three seconds";
    view->removeEventFilter(&counter);

    // A turned page is written once the page stays.
    frame->dispatchCommand(command::PageForward);
    EXPECT_TRUE(view->isTimerActive(ReaderTimer::Save));
    const Position turned = start();
    // The save timer stops once it has written. The stored position must then be the turned page's
    // start.
    EXPECT_TRUE(test::runEventsUntil([&] { return !view->isTimerActive(ReaderTimer::Save); }, 5000));
    EXPECT_EQ(view->book()->fileState().position(), turned);
}

TEST_F(ReaderViewTest, AcceleratorsNeverReachThePageAsKeys)
{
    open(20);
    key(Qt::Key_Left, QString(), false, Qt::AltModifier); // Back, unavailable: nothing
    EXPECT_TRUE(takeQueue().empty());
    // The page also stays at the book's start, so the arrow was not taken as a page key.
    EXPECT_EQ(start(), Position {});
}

}
}
