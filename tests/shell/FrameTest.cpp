/*
 * Checks the main frame's command surface: the command bar, the Tools and Options menus with their
 * shortcuts, and which commands are enabled with and without a book. It also covers the Recent
 * Files and Dictionaries menus, reopening the shown book, held and queued requests, fullscreen and
 * the menu buttons. itemsOf turns each menu action into an id and a text, so a whole menu compares
 * in one EXPECT_EQ and prints readably on failure. Enabled state is read both from routedState and
 * from the actions after updateCommandStates.
 */
#include "shell/LoadProgressWindow.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "reading/Book.h"
#include "layout/PageFormatter.h"

#include "tests/shell/ShellTestSupport.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace zelbo {
namespace {

struct Item {
    // Unlike other ids, these two values are the codes itemsOf writes for separators and
    // sub-menus.
    int id; // 0 a separator, -1 a pop-up
    QString text;
};

// Separators become {0, empty}, sub-menus {-1, their title}, and every other action its data id
// and text, kept in menu order.
std::vector<Item> itemsOf(QMenu* menu)
{
    std::vector<Item> items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            items.push_back({ 0, QString() });
        else if (action->menu())
            items.push_back({ -1, action->menu()->title() });
        else
            items.push_back({ action->data().toInt(), action->text() });
    }
    return items;
}

// EXPECT_EQ on vectors of Item needs this; argument-dependent lookup finds it in this namespace.
bool operator==(const Item& a, const Item& b)
{
    return a.id == b.id && a.text == b.text;
}

// gtest calls PrintTo to show an Item in failure output instead of its raw bytes.
void PrintTo(const Item& item, std::ostream* out)
{
    *out << item.id << " " << item.text.toStdString();
}

class FrameTest : public test::ShellTest {
protected:
    // An id with no routed state counts as disabled, the same as a handler that reports disabled.
    bool enabled(VEZEvodi& frame, int id)
    {
        auto state = frame.routedState(id);
        return state && state->enabled;
    }
};

TEST_F(FrameTest, CommandBarHasTheNineButtonsInOrderWithTheirToolTips)
{
    VEZEvodi frame(context());
    // Ids and tool tips in bar order; the first two buttons have an empty tool tip.
    const std::pair<int, QString> expected[] = {
        { 32822, "" },
        { 32823, "" },
        { 32775, "Back" },
        { 32820, "Forward" },
        { 32797, "Table of contents and bookmarks..." },
        { 32796, "Add a bookmark..." },
        { 32776, "Find..." },
        { 32777, "Find next" },
        { 57634, "Copy" },
    };
    auto actions = frame.commandBar()->actions();
    ASSERT_EQ(actions.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actions[i]->data().toInt(), expected[i].first) << i;
        EXPECT_FALSE(actions[i]->icon().isNull()) << i;
        // The tool tip is checked on the button widget the toolbar made for each action, not on
        // the action.
        QWidget* button = frame.commandBar()->widgetForAction(actions[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), expected[i].second) << i;
    }
    EXPECT_EQ(frame.windowTitle(), "Zelbo Reader");
}

TEST_F(FrameTest, MenusHoldEveryItemInOrder)
{
    VEZEvodi frame(context());
    // Exact order of entries; 0 marks a separator and -1 the Recent Files sub-menu, which is
    // identified by its title.
    const std::vector<Item> tools {
        { 57634, "Copy" },
        { 0, "" },
        { 32776, "Find..." },
        { 32777, "Find next" },
        { 0, "" },
        { 32775, "Back" },
        { 32820, "Forward" },
        { 0, "" },
        { 32796, "Add bookmark..." },
        { 32797, "Contents..." },
        { 0, "" },
        { -1, "Recent Files" },
        { 57601, "Open..." },
        { 57664, "About..." },
        { 57665, "Exit" },
    };
    const std::vector<Item> options {
        { 32771, "Fullscreen" },
        { 0, "" },
        { 32805, "Rotate right" },
        { 32826, "Rotate left" },
        { 0, "" },
        { 32774, "File format..." },
        { 32773, "Display..." },
        { 32794, "Colors..." },
        { 32804, "Styles..." },
        { 32798, "Buttons..." },
        { 32825, "Autoscroll..." },
        { -1, "Dictionaries" },
        { 32808, "General..." },
    };
    EXPECT_EQ(itemsOf(frame.toolsMenu()), tools);
    EXPECT_EQ(itemsOf(frame.optionsMenu()), options);

    // One command can have several shortcuts, so each pair is checked with contains; the Find next
    // id appears twice, once for Ctrl+G and once for F3.
    const std::pair<int, QKeySequence> accelerators[] = {
        { 57634, QKeySequence("Ctrl+C") },
        { 32776, QKeySequence("Ctrl+F") },
        { 32777, QKeySequence("Ctrl+G") },
        { 32777, QKeySequence("F3") },
        { 57601, QKeySequence("Ctrl+O") },
        { 57665, QKeySequence("Ctrl+Q") },
        { 32775, QKeySequence("Alt+Left") },
        { 32820, QKeySequence("Alt+Right") },
    };
    for (const auto& [id, keys] : accelerators)
        EXPECT_TRUE(frame.commandAction(id)->shortcuts().contains(keys)) << id;
}

TEST_F(FrameTest, ViewCommandsAreUnavailableBeforeTheFirstBook)
{
    VEZEvodi frame(context());
    // Before any book the reader view is not shown: routedState disables the view commands while
    // the frame-level ones stay enabled.
    EXPECT_FALSE(frame.isReaderView());
    for (int id : { 113, 116, 32805, 57634, 32776, 32773 })
        EXPECT_FALSE(enabled(frame, id)) << id;
    for (int id : { 32771, 57665, 500, 32822 })
        EXPECT_TRUE(enabled(frame, id)) << id;
    // Actions take the routed states only when updateCommandStates runs; the two checks below
    // confirm the refresh copies them.
    frame.updateCommandStates();
    EXPECT_FALSE(frame.commandAction(32805)->isEnabled());
    EXPECT_TRUE(frame.commandAction(32771)->isEnabled());
}

TEST_F(FrameTest, MenuItemsFollowTheirCommandsRules)
{
    auto book = writeBook("later.txt", 5);
    app().setCommandLine(QString::fromStdString(book.string()));
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    // Refreshed after the book opens, so the actions reflect the book's state.
    frame.updateCommandStates();
    // A text without sections or bookmarks has no contents; nothing was
    // found yet.
    for (int id : { 32797, 32777 })
        EXPECT_FALSE(frame.commandAction(id)->isEnabled()) << id;
    for (int id : { 32774, 32796, 32776, 57664 })
        EXPECT_TRUE(frame.commandAction(id)->isEnabled()) << id;
    for (int id : { 32805, 32826, 32771, 57665, 32773, 32794, 32804, 32798, 32825, 32808 })
        EXPECT_TRUE(frame.commandAction(id)->isEnabled()) << id;
    EXPECT_FALSE(frame.commandAction(57634)->isEnabled()); // nothing selected
}

TEST_F(FrameTest, RecentFilesMenuShowsNoFilesAndIsRebuiltOnlyWhenTheNewestChanges)
{
    VEZEvodi frame(context());
    QMenu* recent = frame.recentFilesMenu();
    // The menu is built on aboutToShow; with no recent files it holds one disabled placeholder.
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text(), "No Files");
    EXPECT_FALSE(recent->actions()[0]->isEnabled());

    auto first = writeBook("first.txt", 3);
    auto second = writeBook("second.txt", 3);
    for (const auto& path : { first, second })
        ASSERT_TRUE(frame.openBook(path.string()));
    emit recent->aboutToShow();
    auto items = recent->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "second.txt");
    EXPECT_EQ(items[0]->data().toInt(), 500);
    EXPECT_EQ(items[1]->text(), "first.txt");
    // Showing again while the newest entry is unchanged must keep the same action objects;
    // comparing the pointer lists proves no rebuild.
    emit recent->aboutToShow();
    EXPECT_EQ(recent->actions(), items); // the same items, not rebuilt
}

TEST_F(FrameTest, RecentItemsOpenTheirBookOrSayWhyNot)
{
    auto first = writeBook("first.txt", 3);
    auto second = writeBook("second.txt", 3);
    app().setCommandLine(QString::fromStdString(first.string()));
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    // After second opens, the recent order is second then first, so item 1 reopens first.
    ASSERT_TRUE(frame.openPathInView(second.string()));
    emit frame.recentFilesMenu()->aboutToShow();
    frame.recentFilesMenu()->actions()[1]->trigger();
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());
    EXPECT_EQ(frame.windowTitle(), "first.txt");

    // The removed file still shows as item 1; dispatching RecentFirst + 1 reports the failed open
    // and keeps the current book.
    std::filesystem::remove(second);
    emit frame.recentFilesMenu()->aboutToShow();
    ASSERT_EQ(frame.recentFilesMenu()->actions()[1]->text(), "second.txt");
    frame.dispatchCommand(command::RecentFirst + 1);
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open file '" + second.string() + "'" });
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());
}

TEST_F(FrameTest, TheBookShownOpenedAgainOpensWhereTheReaderIs)
{
    auto book = writeBook("book.txt", 300);
    app().setCommandLine(QString::fromStdString(book.string()));
    VEZEvodi frame(context());
    frame.resize(240, 320);
    ASSERT_TRUE(frame.startupOpen());
    auto pageStart = [&] { return frame.readerView()->model().formatter()->start(); };

    // Three ways of reopening the shown book; each goes through the same turn-and-compare loop.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "Open", [&] { ASSERT_TRUE(frame.openPathInView(book.string())); } },
        { "Recent Files",
            [&] {
                emit frame.recentFilesMenu()->aboutToShow();
                frame.dispatchCommand(command::RecentFirst);
            } },
        { "a hand-over", [&] { frame.receiveHandOver(QString::fromStdString(book.string())); } },
    };
    for (const auto& [name, reopen] : ways) {
        SCOPED_TRACE(name);
        // Turned, and opened again before anything is written.
        for (int i = 0; i < 3; ++i)
            frame.dispatchCommand(command::PageForward);
        const Position reached = pageStart();
        ASSERT_LT(Position {}, reached);
        const Book* before = frame.readerView()->book();
        reopen();
        // The reopen may finish on the event loop, so the wait is for a Book object different from
        // the one before.
        ASSERT_TRUE(test::runEventsUntil([&] { return frame.readerView()->book() != before; }));
        EXPECT_EQ(frame.readerView()->book()->path(), book.string());
        EXPECT_EQ(pageStart(), reached);
    }
    EXPECT_TRUE(messages->empty());
}

TEST_F(FrameTest, RequestsWaitWhileALoadPaintsItsWindow)
{
    auto first = writeBook("first.txt", 3);
    auto second = writeBook("second.txt", 3);
    app().setCommandLine(QString::fromStdString(first.string()));
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());

    // While a LoadProgressWindow exists, the posted fullscreen command and the hand-over are held:
    // 30 ms of events change neither.
    auto loading = std::make_unique<LoadProgressWindow>(&frame);
    QCoreApplication::postEvent(&frame, new CommandEvent(command::Fullscreen));
    frame.receiveHandOver(QString::fromStdString(second.string()));
    test::runEventsFor(30);
    EXPECT_FALSE(frame.fullscreenChosen());
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());

    // Destroying the window releases both requests, which then take effect.
    loading.reset();
    ASSERT_TRUE(test::runEventsUntil([&] { return frame.readerView()->book()->path() == second.string(); }));
    EXPECT_TRUE(frame.fullscreenChosen());
}

TEST_F(FrameTest, DictionariesMenuWithoutDictionariesShowsOnlyConfigure)
{
    VEZEvodi frame(context());
    emit frame.dictionariesMenu()->aboutToShow();
    auto items = itemsOf(frame.dictionariesMenu());
    ASSERT_EQ(items.size(), 1u);
    // With an empty list, only the configure entry, id 32790, remains.
    EXPECT_EQ(items[0], (Item { 32790, "Configure..." }));
}

TEST_F(FrameTest, QueuedCommandsRunInOrderOnePerIdlePeriod)
{
    VEZEvodi frame(context());
    // The frame becomes the main window before commands are queued; it is reset at the end so
    // later tests do not see it.
    app().setMainWindow(&frame);

    // Records the commands delivered to the frame and the idle periods seen
    // before each.
    struct Recorder : QObject {
        std::vector<int> ids;
        std::vector<int> idleBefore;
        int idle = 0;
        // Swallows command events so they are only recorded, together with the idle signals
        // counted since the previous one; other events pass through.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == CommandEvent::EventType) {
                ids.push_back(static_cast<CommandEvent*>(event)->id());
                idleBefore.push_back(idle);
                idle = 0;
                return true;
            }
            return false;
        }
    } recorder;
    frame.installEventFilter(&recorder);
    auto connection = QObject::connect(&app(), &ReaderApp::idle, [&recorder] { ++recorder.idle; });

    // lastQueuedCommand reports the newest queued id and returns to 0 once the queue has drained.
    app().queueCommand(113);
    app().queueCommand(112);
    app().queueCommand(116);
    EXPECT_EQ(app().lastQueuedCommand(), 116);
    ASSERT_TRUE(test::runEventsUntil([&] { return recorder.ids.size() == 3; }));
    EXPECT_EQ(recorder.ids, (std::vector<int> { 113, 112, 116 }));
    // Each command waited for at least one idle period, so no two were delivered in the same one.
    for (int idle : recorder.idleBefore)
        EXPECT_GE(idle, 1);
    EXPECT_EQ(app().lastQueuedCommand(), 0);
    QObject::disconnect(connection);
    app().setMainWindow(nullptr);
}

TEST_F(FrameTest, FullscreenFollowsTheChoiceAndTheActivation)
{
    VEZEvodi frame(context());
    frame.show();
    // Fullscreen follows activation, so the frame is made active first; this wait is capped at
    // 2000 ms and its result is not asserted.
    frame.activateWindow();
    test::runEventsUntil([&] { return frame.isActiveWindow(); }, 2000);
    // Fullscreen hides the command bar, and the action shows as checked once states are refreshed.
    frame.dispatchCommand(command::Fullscreen);
    EXPECT_TRUE(frame.fullscreenChosen());
    EXPECT_TRUE(frame.isFullScreen());
    EXPECT_TRUE(frame.commandBar()->isHidden());
    frame.updateCommandStates();
    EXPECT_TRUE(frame.commandAction(command::Fullscreen)->isChecked());

    // Another window taking the focus brings the bar back; the choice stays.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::runEventsUntil([&] { return !frame.isActiveWindow(); }, 2000));
    // Losing activation leaves fullscreen and shows the bar, but fullscreenChosen stays true, so
    // activating the frame again returns to fullscreen.
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_FALSE(frame.commandBar()->isHidden());
    EXPECT_TRUE(frame.fullscreenChosen());
    frame.activateWindow();
    ASSERT_TRUE(test::runEventsUntil([&] { return frame.isActiveWindow(); }, 2000));
    EXPECT_TRUE(frame.isFullScreen());

    // The second toggle clears the choice, so the window stays normal and the bar stays visible.
    frame.dispatchCommand(command::Fullscreen);
    EXPECT_FALSE(frame.fullscreenChosen());
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_FALSE(frame.commandBar()->isHidden());
}

TEST_F(FrameTest, MenuButtonsStopAutoscrollAndMissingHandlersDoNothing)
{
    VEZEvodi frame(context());
    frame.show();
    // Each button of the bar pops up its menu, which is closed as soon as it
    // shows; pressing it stops automatic scrolling.
    for (int id : { command::ToolsMenuButton, command::OptionsMenuButton }) {
        // The bar's widget for the menu-button action must be a QToolButton.
        auto* button = qobject_cast<QToolButton*>(frame.commandBar()->widgetForAction(frame.commandAction(id)));
        ASSERT_NE(button, nullptr) << id;
        QWidget* shown = nullptr;
        bool downWhileShown = false;
        // click() does not return while the menu is open, so a 5 ms timer records the popup, notes
        // that the button is down, and closes the menu so the click can finish.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup;
                downWhileShown = button->isDown();
                popup->close();
            }
        });
        watch.start();
        frame.setAutoscrollActive(true);
        button->click();
        watch.stop();
        EXPECT_EQ(shown, id == command::ToolsMenuButton ? frame.toolsMenu() : frame.optionsMenu()) << id;
        EXPECT_TRUE(downWhileShown) << id;
        // Once the menu closes the button is up again, and the press has stopped autoscroll.
        EXPECT_FALSE(button->isDown()) << id;
        EXPECT_FALSE(frame.autoscrollActive()) << id;
    }

    // Fullscreen stops autoscroll too; the second dispatch turns fullscreen back off.
    frame.setAutoscrollActive(true);
    frame.dispatchCommand(command::Fullscreen);
    EXPECT_FALSE(frame.autoscrollActive());
    frame.dispatchCommand(command::Fullscreen);
    frame.dispatchCommand(command::Find); // nobody handles it yet: nothing happens
    frame.dispatchCommand(command::RecentFirst + 3); // no such recent book
    // Neither the unhandled Find nor the missing recent entry produces a message.
    EXPECT_TRUE(messages->empty());
}

}
}
