/*
 * Drives the reader frame with touch input: SetUp registers a Qt touch device, and each test sends
 * press and release events from it to the ReaderView, then runs the event loop briefly so the
 * tap's command takes effect. The tests check that command bar buttons are at least 48 by 48
 * pixels, that a tap at the right edge moves the page start past the book's start, that a stored
 * TapZones of 0 turns the zones off, and that a tap on a word looks it up with Back returning to
 * the start.
 */
#include "shell/ReaderView.h"
#include "shell/SettingsCommands.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "dictionary/DictionaryList.h"
#include "layout/PageFormatter.h"
#include "reading/Book.h"
#include "tests/dictionary/DictionaryFixtures.h"
#include "tests/shell/ShellTestSupport.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

namespace zelbo {
namespace {

// On a touch screen (a Linux phone) a finger taps like the mouse, the sides
// of the page turn it, and the command bar's buttons take a finger.
class TouchScreenTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        test::ShellTest::SetUp();
        // Created after the base SetUp for each test; every touchEvent call in the tests sends
        // through this device.
        finger = QTest::createTouchDevice();
    }

    QPointingDevice* finger { nullptr };
};

TEST_F(TouchScreenTest, CommandBarButtonsAreLargeEnoughForAFinger)
{
    ASSERT_TRUE(touchScreenPresent());
    VEZEvodi frame(context());
    frame.show();
    test::runEventsFor(10);
    // Every action on the command bar must have a widget of its own, and each must meet the size
    // in both directions.
    for (QAction* action : frame.commandBar()->actions()) {
        QWidget* button = frame.commandBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->width(), 48);
        EXPECT_GE(button->height(), 48);
    }
}

TEST_F(TouchScreenTest, TheSidesOfThePageTurnItUnlessSetOff)
{
    auto book = writeBook("zones.txt", 200);
    app().setCommandLine(QString::fromStdString(book.string()));
    VEZEvodi frame(context());
    frame.resize(240, 360);
    frame.show();
    ASSERT_TRUE(frame.startupOpen());
    ReaderView* view = frame.readerView();
    test::runEventsFor(10);
    EXPECT_TRUE(view->controller().tapZones());
    // Five pixels inside the right edge at mid-height; Position {} is the book's start, so LT
    // means the tap moved the page forward.
    const QPoint right(view->width() - 5, view->height() / 2);
    QTest::touchEvent(view, finger).press(0, right, view);
    QTest::touchEvent(view, finger).release(0, right, view);
    test::runEventsFor(10);
    EXPECT_LT(Position {}, view->model().formatter()->start());

    store().writeInt("Parameters", "TapZones", 0);
    // The stored 0 is only seen by the controller once setTouchScreen is called again, as the next
    // assertion checks.
    view->controller().setTouchScreen(true);
    EXPECT_FALSE(view->controller().tapZones());
}

// A book with a word on its first line, looked up by a finger's tap.
TEST_F(TouchScreenTest, ATouchScreenTapLooksAWordUpAndBackReturns)
{
    auto dictionary = test::writeDicq(folder, "words.dicq", test::dicqOf({ { u"word", "word\nслово" } }));
    saveDictionaryList(store(), { dictionary.string() }, 0);
    // The word is at the left edge, which would turn the page.
    store().writeInt("Parameters", "TapZones", 0);
    auto book = folder / "touch.txt";
    test::writeFileBytes(book, "word\nand more text\n");
    app().setCommandLine(QString::fromStdString(book.string()));
    VEZEvodi frame(context());
    frame.resize(240, 360);
    frame.show();
    ASSERT_TRUE(frame.startupOpen());
    ReaderView* view = frame.readerView();
    test::runEventsFor(10);
    ASSERT_EQ(view->model().formatter()->start().body, 0);

    const auto& line = view->model().formatter()->lines().front();
    // Three pixels into the first line's text, past the margin and the line's own x, lands on the
    // first letter of the dictionary's only word.
    const QPoint word(view->model().settings().margins + line.x + 3, line.height / 2);
    QTest::touchEvent(view, finger).press(0, word, view);
    QTest::touchEvent(view, finger).release(0, word, view);
    test::runEventsFor(10);
    // After the lookup the page start is no longer in body 0 but in body -1.
    EXPECT_EQ(view->model().formatter()->start().body, -1);
    EXPECT_EQ(view->controller().lastWord(), u"word");

    // Action states are refreshed before each check.
    frame.updateCommandStates();
    EXPECT_TRUE(frame.commandAction(command::Back)->isEnabled());
    EXPECT_FALSE(frame.commandAction(command::Forward)->isEnabled());
    frame.dispatchCommand(command::Back);
    EXPECT_EQ(view->model().formatter()->start(), Position {});
    frame.updateCommandStates();
    EXPECT_TRUE(frame.commandAction(command::Forward)->isEnabled());
}

}
}
