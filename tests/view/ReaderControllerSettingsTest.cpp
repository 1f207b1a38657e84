// What the settings dialogs change in an open reading view: which values are
// written, and whether the page is laid out again.

#include "view/ReaderController.h"

#include "view/ButtonsEdit.h"
#include "view/CommandIds.h"
#include "view/CommandQueue.h"
#include "view/KeyMap.h"
#include "reading/Book.h"
#include "platform/SettingsStore.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using test::FakeDocument;

// Host that counts repaints and keeps queued commands, which is all the settings paths here need
// from a window.
class CountingHost final : public WindowlessHost {
public:
    void invalidateAll() override { ++invalidated; }
    void queueCommand(int id) override { queue.queue(id); }
    int lastQueuedCommand() const override { return queue.last(); }
    bool autoscrollActive() const override { return autoscroll; }
    void setAutoscrollActive(bool active) override { autoscroll = active; }

    int invalidated { 0 };
    CommandQueue queue;
    bool autoscroll { false };
};

// Names written together when any text-layout value changes; the edit needs a new layout.
const std::set<std::string> TextValues { "FontFace", "FontSize", "FontBold", "FontCleartype", "Orientation",
    "Margins", "Justify", "Hyphenate" };
// Page group, which carries RotateButtons along with the page's own values.
const std::set<std::string> PageValues { "BottomMargin", "ShowProgress", "Columns", "RotateButtons" };
// Autoscroll group; all four are written when any one of them changes.
const std::set<std::string> AutoscrollValues { "AutoscrollEnable", "ClockEnable", "AutoscrollMode",
    "AutoscrollTimeout" };

class ReaderControllerSettingsTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    // Resets the controller in the destructor body, before any member or base it was built over is
    // destroyed.
    ~ReaderControllerSettingsTest() override { controller.reset(); }

    SettingsStore& store() { return books.settings; }

    // Called once per case, replacing the controller. The store persists across cases, but
    // clearing Parameters at the end lets each case start with nothing written.
    void open()
    {
        keys.load(store());
        controller = std::make_unique<ReaderController>(host, store(), keys, cache, device);
        controller->start(240, 320);
        auto owned = std::make_unique<FakeDocument>();
        for (int i = 0; i < 60; ++i)
            owned->add(u"Paragraph with a few words that wrap over more than one line of the page");
        // Raw pointer kept after ownership moves into the Book, so the test can still read the
        // document's fetched counter.
        document = owned.get();
        controller->setBook(Book::forDocument(books.context, std::move(owned), "book.txt"));
        // Whatever opening wrote is not the dialogs' doing.
        store().deleteSection("Parameters");
    }

    // Names currently under Parameters, which after open is only what a dialog wrote.
    std::set<std::string> written() const
    {
        std::set<std::string> names;
        for (const auto& value : books.settings.values("Parameters"))
            names.insert(value.name);
        return names;
    }

    CountingHost host;
    KeyMap keys;
    FakeDocument* document { nullptr };
    std::unique_ptr<ReaderController> controller;
};

TEST_F(ReaderControllerSettingsTest, DisplayOkWritesTheGroupsThatChangedAndLaysOutOnlyThen)
{
    struct Case {
        const char* what;
        std::function<void(DisplaySettings&)> edit;
        std::set<std::string> written;
    };
    // A face name that differs from the current one only in letter case still writes the whole
    // text group. Changing a text value and a page value together writes both groups.
    const Case cases[] = {
        { "nothing", [](DisplaySettings&) { }, {} },
        { "justify only", [](DisplaySettings& s) { s.justify = !s.justify; }, TextValues },
        { "face in another case", [](DisplaySettings& s) { s.fontFace = "tahoma"; }, TextValues },
        { "columns only", [](DisplaySettings& s) { s.columns = 3; }, PageValues },
        { "size and progress", [](DisplaySettings& s) { s.fontSize = 20, s.showProgress = false; },
            [] {
                auto both = TextValues;
                both.insert(PageValues.begin(), PageValues.end());
                return both;
            }() },
    };
    for (const auto& c : cases) {
        open();
        DisplaySettings edited = controller->model().settings();
        c.edit(edited);
        // Snapshots taken before applying: a rise in fetched shows the document was laid out
        // again, and a rise in invalidated shows a repaint.
        const int fetched = document->fetched;
        const int invalidated = host.invalidated;
        // applyDisplaySettings returns true exactly when some group was written.
        EXPECT_EQ(controller->applyDisplaySettings(edited), !c.written.empty()) << c.what;
        EXPECT_EQ(written(), c.written) << c.what;
        const bool laidOut = document->fetched != fetched;
        EXPECT_EQ(laidOut, !c.written.empty()) << c.what;
        EXPECT_EQ(host.invalidated != invalidated, !c.written.empty()) << c.what;
        // The model holds the edited settings in every case, including the case where nothing
        // changed.
        EXPECT_EQ(controller->model().settings(), edited) << c.what;
    }
}

TEST_F(ReaderControllerSettingsTest, DisplayChangesShowOnThePageAtOnce)
{
    open();
    DisplaySettings edited = controller->model().settings();
    edited.columns = 2;
    edited.orientation = 900;
    ASSERT_TRUE(controller->applyDisplaySettings(edited));
    // A second column and a quarter turn both apply to the geometry and the formatter without
    // reopening the book.
    EXPECT_EQ(controller->model().geometry().columns, 2);
    EXPECT_EQ(controller->model().geometry().orientation, 900);
    EXPECT_GT(controller->model().formatter()->linesPerColumn(1), 0);
    // The cache follows the new orientation as well.
    EXPECT_EQ(cache.orientation(), 900);
    // The page values carry the view's own "RotateButtons".
    EXPECT_EQ(store().getInt("Parameters", "RotateButtons", -1), 1);
    EXPECT_EQ(store().getInt("Parameters", "Columns", -1), 2);
}

TEST_F(ReaderControllerSettingsTest, AutoscrollOkWritesTheFourValuesOnlyWhenOneChanged)
{
    open();
    const AutoscrollSettings shown = controller->autoscrollSettings();
    // A fresh store gives the default autoscroll settings, and with the clock on the clock area is
    // 60 pixels wide.
    EXPECT_EQ(shown, AutoscrollSettings {});
    EXPECT_EQ(controller->clockAreaWidth(), 60);

    // Applying unchanged settings returns false and writes nothing.
    EXPECT_FALSE(controller->applyAutoscrollSettings(shown));
    EXPECT_EQ(written(), std::set<std::string> {});

    AutoscrollSettings edited = shown;
    edited.clock = false;
    EXPECT_TRUE(controller->applyAutoscrollSettings(edited));
    EXPECT_EQ(written(), AutoscrollValues);
    EXPECT_EQ(store().getInt("Parameters", "ClockEnable", -1), 0);
    // With the clock off the clock area shrinks from 60 to 20, both in the controller and in the
    // scene it draws from.
    EXPECT_EQ(controller->clockAreaWidth(), 20);
    EXPECT_EQ(controller->scene().clockAreaWidth, 20);
    EXPECT_FALSE(controller->scene().clockEnable);
}

TEST_F(ReaderControllerSettingsTest, AutoscrollValuesTakeEffectAtTheNextForwardCommand)
{
    open();
    AutoscrollSettings edited = controller->autoscrollSettings();
    edited.enable = true;
    edited.mode = 1;
    // Applying does not start scrolling; the PageForward that follows does, and it moves the page.
    ASSERT_TRUE(controller->applyAutoscrollSettings(edited));
    const Position before = controller->model().formatter()->start();
    controller->runCommand(command::PageForward);
    EXPECT_TRUE(controller->autoscrollRunning());
    EXPECT_LT(before, controller->model().formatter()->start());
}

TEST_F(ReaderControllerSettingsTest, ReboundRightRunsForLeftWhenTheScreenIsUpsideDown)
{
    open();
    ButtonsEdit buttons(keys);
    // ButtonsEdit writes into the same KeyMap the controller reads, so the new binding is live at
    // once.
    buttons.bind(39, 9); // Right: "Contents"
    // Two right turns from 0 reach 1800, where pressing Left runs the command bound to Right.
    controller->runCommand(command::RotateRight);
    controller->runCommand(command::RotateRight);
    ASSERT_EQ(controller->model().settings().orientation, 1800);
    EXPECT_TRUE(controller->keyDown(37, false, false));
    EXPECT_EQ(host.queue.takeFirst(), command::Contents);

    // Without "RotateButtons" the arrows keep their own commands.
    controller->setRotateButtons(false);
    // With turning off, Left queues its own default command, 116.
    EXPECT_TRUE(controller->keyDown(37, false, false));
    EXPECT_EQ(host.queue.takeFirst(), 116);
}

TEST_F(ReaderControllerSettingsTest, ColorsChangeRepaintsAndStylesChangeOfABookWithoutAFileKeepsThePage)
{
    open();
    controller->runCommand(command::PageForward);
    const Position shown = controller->model().formatter()->start();
    const int invalidated = host.invalidated;
    // A colour change needs no layout, only a repaint.
    controller->colorsChanged();
    EXPECT_GT(host.invalidated, invalidated);

    // A book made around a document cannot load again; the page stays.
    controller->stylesChanged();
    EXPECT_EQ(controller->model().formatter()->start(), shown);
}

}
}
