// The settings dialogs of the Options menu, driven through their widgets while
// the frame runs them over an open book.

#include "shell/AutoscrollDialog.h"
#include "shell/ButtonsDialog.h"
#include "shell/ColorsDialog.h"
#include "shell/DisplayDialog.h"
#include "shell/MiscOptionsDialog.h"
#include "shell/ReaderView.h"
#include "shell/StylesDialog.h"
#include "shell/VEZEvodi.h"

#include "view/ButtonsEdit.h"
#include "view/ColorsEdit.h"
#include "view/CommandIds.h"
#include "view/KeyMap.h"
#include "reading/Book.h"
#include "layout/ColorTable.h"
#include "layout/FontCache.h"
#include "layout/PageFormatter.h"
#include "qt/QtFontBackend.h"
#include "tests/shell/ShownFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <set>

namespace zelbo {
namespace {

// The section that holds the general values the dialogs write; several tests compare it before and
// after a dialog.
constexpr std::string_view Parameters = "Parameters";

// Collects the names of a section's values into a sorted set, so a test can count them, or ask
// whether a name was written, whatever the order.
std::set<std::string> valueNames(const SettingsStore& store, std::string_view section)
{
    std::set<std::string> names;
    for (const auto& value : store.values(section))
        names.insert(value.name);
    return names;
}

// Builds on the shown-frame fixture with a snapshot of Parameters taken by openBook;
// parametersUnchanged measures a dialog's effect against it.
class SettingsDialogsTest : public test::ShownFrameTest {
protected:
    void openBook(const std::filesystem::path& book)
    {
        openFrame(book);
        // What opening wrote is not the dialogs' doing.
        parametersBefore = store().values(Parameters);
    }

    // Opens a 200-paragraph plain-text book in the default 320 by 480 frame.
    void open() { openBook(writeBook("settings.txt", 200)); }

    // Compares the whole value list of the section with the snapshot, so any value added, removed
    // or changed makes it false.
    bool parametersUnchanged() const { return store().values(Parameters) == parametersBefore; }
    // The base class offers only a non-const store(), so this const overload casts constness away
    // to reach it. The using-declaration keeps the base overload visible, since declaring store
    // here would otherwise hide it.
    const SettingsStore& store() const { return const_cast<SettingsDialogsTest*>(this)->test::ShellTest::store(); }
    using test::ShellTest::store;

    // The Parameters snapshot taken by openBook; it stays empty until a book is opened.
    std::vector<SettingsValue> parametersBefore;
};

TEST_F(SettingsDialogsTest, DisplayShowsTheStandInForAMissingFaceAndOkWithoutChangeWritesNothing)
{
    open();
    // The number of formatted lines before the dialog; the same count after OK shows the page was
    // not laid out again.
    const int fetchedBefore = static_cast<int>(view->model().formatter()->lines().size());
    runDialog<DisplayDialog>(command::Display, [&](DisplayDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Options");
        // "Tahoma" is not installed here: the list shows what the pages use.
        EXPECT_EQ(dialog.fontList()->currentText(), QtFontBackend::familyFor("Tahoma"));
        EXPECT_EQ(dialog.sizeBox()->value(), 12);
        EXPECT_EQ(dialog.sizeBox()->maximum(), 50);
        EXPECT_EQ(dialog.marginsBox()->value(), 3);
        EXPECT_EQ(dialog.bottomMarginBox()->value(), 6);
        EXPECT_TRUE(dialog.boldBox()->isChecked());
        EXPECT_TRUE(dialog.justifyBox()->isChecked());
        EXPECT_FALSE(dialog.hyphenateBox()->isChecked());
        EXPECT_EQ(dialog.rotateList()->count(), 4);
        EXPECT_EQ(dialog.rotateList()->itemText(1), QString::fromUtf8("90\u00B0"));
        EXPECT_EQ(dialog.columnsList()->currentText(), "1");
        // The working copy starts equal to the model's settings, and accepting it as it is must
        // then write nothing, as checked after the dialog.
        EXPECT_EQ(dialog.edited(), view->model().settings());
        dialog.accept();
    });
    EXPECT_TRUE(parametersUnchanged());
    EXPECT_EQ(static_cast<int>(view->model().formatter()->lines().size()), fetchedBefore);
}

TEST_F(SettingsDialogsTest, DisplaySizeAndColumnsChangeThePageAtOnce)
{
    open();
    // The page's first position, which must survive the change of size and columns.
    const Position start = view->model().formatter()->start();
    const auto linesBefore = view->model().formatter()->lines().size();
    runDialog<DisplayDialog>(command::Display, [&](DisplayDialog& dialog) {
        dialog.sizeBox()->setValue(20);
        // Index 1 of the columns list is two columns, as the stored Columns value of 2 below
        // shows.
        dialog.columnsList()->setCurrentIndex(1);
        // The sample font follows the size box while the dialog is still open, before OK.
        EXPECT_EQ(dialog.sample()->sampleFont().pixelSize(), 20);
        dialog.smoothBox()->setChecked(false);
        // With smoothing off, the sample drops antialiasing; after OK this shows up as
        // FontCleartype 0 and in the font cache.
        EXPECT_EQ(dialog.sample()->sampleFont().styleStrategy(), QFont::NoAntialias);
        dialog.accept();
    });
    EXPECT_EQ(store().getInt(Parameters, "FontSize", 0), 20);
    EXPECT_EQ(store().getInt(Parameters, "Columns", 0), 2);
    // A default of -1 tells a missing value apart from a written 0.
    EXPECT_EQ(store().getInt(Parameters, "FontCleartype", -1), 0);
    EXPECT_EQ(context().fonts.baseSize(), 20);
    EXPECT_FALSE(context().fonts.clearType());
    EXPECT_EQ(view->model().geometry().columns, 2);
    // The page keeps its start even though its lines are laid out again.
    EXPECT_EQ(view->model().formatter()->start(), start);
    // Column index 1, the second column, holds lines, so the new layout really fills two columns.
    EXPECT_GT(view->model().formatter()->linesPerColumn(1), 0);
    EXPECT_NE(view->model().formatter()->lines().size(), linesBefore);
}

TEST_F(SettingsDialogsTest, ColorsBarsEditTheWorkingCopyAndOkRepaintsWithIt)
{
    open();
    runDialog<ColorsDialog>(command::Colors, [&](ColorsDialog& dialog) {
        // Fifteen colour rows, with Text selected first and gamma shown to two decimals.
        EXPECT_EQ(dialog.colorList()->count(), 15);
        EXPECT_EQ(dialog.colorList()->currentText(), "Text");
        EXPECT_EQ(dialog.gammaText()->text(), "2.20");
        QScrollBar* red = dialog.channelBar(ColorsEdit::Red);
        EXPECT_EQ(red->maximum(), 255);
        // Dragging the red bar to its end sets both the bar and its number to 255, in the working
        // copy only.
        red->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(red->value(), 255);
        EXPECT_EQ(dialog.channelText(ColorsEdit::Red)->text(), "255");
        // One page step moves gamma from 2.20 to 2.40; it is stored as 2400000, the shown value
        // times one million.
        dialog.gammaBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(dialog.gammaText()->text(), "2.40");
        // Another colour shows its own values; the first keeps its change.
        dialog.colorList()->setCurrentIndex(ColorTable::Background);
        EXPECT_EQ(dialog.channelText(ColorsEdit::Green)->text(), "255");
        dialog.colorList()->setCurrentIndex(ColorTable::Text);
        EXPECT_EQ(red->value(), 255);
        // Nothing is shown with it before OK.
        EXPECT_EQ(context().colors.color(ColorTable::Text), 0u);
        dialog.accept();
    });
    // With red at 255 on a text colour of 0, the colour becomes 0xFF, so red sits in the lowest
    // byte of the value.
    EXPECT_EQ(context().colors.color(ColorTable::Text), 0xFFu);
    // The Colors section gets the new value as a dword under the row's name.
    EXPECT_EQ(store().readDword("Colors", "Text"), 0xFFu);
    EXPECT_EQ(store().getInt(Parameters, "Gamma", 0), 2400000);

    // The page is painted with the new text colour.
    QImage page(view->size(), QImage::Format_RGB32);
    {
        QPainter painter(&page);
        // Paints the whole view into an image off screen, so its pixels can be searched.
        view->paintTo(painter, { 0, 0, view->width(), view->height() });
    }
    bool red = false;
    // Scans row by row and stops at the first pixel of pure red, the new text colour.
    for (int y = 0; y < page.height() && !red; ++y) {
        for (int x = 0; x < page.width() && !red; ++x)
            red = page.pixel(x, y) == qRgb(255, 0, 0);
    }
    EXPECT_TRUE(red);
}

TEST_F(SettingsDialogsTest, ColorsCancelDiscardsTheWorkingCopies)
{
    open();
    runDialog<ColorsDialog>(command::Colors, [&](ColorsDialog& dialog) {
        // One page step from a blue of 0 reads 32.
        dialog.channelBar(ColorsEdit::Blue)->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(dialog.channelText(ColorsEdit::Blue)->text(), "32");
        dialog.reject();
    });
    // Neither the live table, nor the Colors section, nor Parameters holds anything of the
    // rejected edit.
    EXPECT_EQ(context().colors.color(ColorTable::Text), 0u);
    EXPECT_TRUE(store().values("Colors").empty());
    EXPECT_TRUE(parametersUnchanged());
}

TEST_F(SettingsDialogsTest, StylesOkReloadsTheBookWithTheChangedStyle)
{
    auto path = folder / "styles.fb2";
    // A minimal FictionBook: a title paragraph and then one section paragraph, whose heading style
    // the dialog changes.
    test::writeFileBytes(path,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body>"
        "<title><p>Heading</p></title><section><p>Some text of the section.</p></section>"
        "</body></FictionBook>");
    openBook(path);
    auto headingSize = [&] {
        Paragraph paragraph;
        // The first paragraph read must be the heading, as its first seven characters show.
        view->book()->getParagraph(paragraph, 0, 0);
        EXPECT_EQ(std::u16string(paragraph.text.begin(), paragraph.text.begin() + 7), u"Heading");
        // The low six bits of the first attribute are read as a signed number: the left shift by
        // two moves bit 5 into the sign bit of the 8-bit value, and the shift back spreads it. So
        // 0x05 gives 5, while 0x3B becomes 0xEC, that is -20 as int8, then -5.
        return static_cast<int>(static_cast<std::int8_t>(paragraph.attributes[0] << 2) >> 2);
    };
    // A title starts at +5, which matches the size list's +5 for Title below.
    ASSERT_EQ(headingSize(), 5);

    // OK without a change neither writes nor reloads.
    const Document* loaded = &view->book()->document();
    runDialog<StylesDialog>(command::Styles, [](StylesDialog& dialog) {
        // Thirty-four element rows, with Annotation selected first and publisher styles on.
        EXPECT_EQ(dialog.elementList()->count(), 34);
        EXPECT_TRUE(dialog.publisherStylesBox()->isChecked());
        EXPECT_EQ(dialog.elementList()->currentText(), "Annotation");
        dialog.accept();
    });
    EXPECT_FALSE(store().sectionExists("Styles"));
    EXPECT_EQ(&view->book()->document(), loaded);

    runDialog<StylesDialog>(command::Styles, [](StylesDialog& dialog) {
        dialog.elementList()->setCurrentIndex(dialog.elementList()->findText("Title"));
        EXPECT_EQ(dialog.sizeList()->currentText(), "+5");
        dialog.sizeList()->setCurrentIndex(15); // +10
        // Title's left value is set to -4; Cite then shows its own -5.
        dialog.leftBox()->setValue(-4);
        // Away and back: the change stays in the working copy.
        dialog.elementList()->setCurrentIndex(dialog.elementList()->findText("Cite"));
        EXPECT_EQ(dialog.leftBox()->value(), -5);
        dialog.elementList()->setCurrentIndex(dialog.elementList()->findText("Title"));
        EXPECT_EQ(dialog.sizeList()->currentText(), "+10");
        dialog.accept();
    });
    // The Title row is written as a comma list that carries the 10 and the -4 set above.
    EXPECT_EQ(store().getString("Styles", "Title", ""), "10,1,127,127,127,2,-4,127,127");
    EXPECT_EQ(valueNames(store(), "Styles").size(), 47u); // every named row
    // After the reload, the heading paragraph carries the new size of 10.
    EXPECT_EQ(headingSize(), 10);
    // The reload puts the page back at the book's start.
    EXPECT_EQ(view->model().formatter()->start(), Position {});

    // The books' own style sheets are switched off like a row's change.
    runDialog<StylesDialog>(command::Styles, [](StylesDialog& dialog) {
        // Only the publisher styles box changes, and it is written to Parameters, not to Styles.
        dialog.publisherStylesBox()->setChecked(false);
        dialog.accept();
    });
    EXPECT_EQ(store().getInt("Parameters", "PublisherStyles", 1), 0);
}

TEST_F(SettingsDialogsTest, ButtonsGrabReleaseRebindAndCancel)
{
    open();
    runDialog<ButtonsDialog>(command::Buttons, [&](ButtonsDialog& dialog) {
        // The keys listed at the start, by code: 13 first, shown as Enter/Action, then 32 to 40 in
        // order.
        EXPECT_EQ(dialog.listedCodes(), (std::vector<int> { 13, 32, 33, 34, 35, 36, 37, 38, 39, 40 }));
        EXPECT_EQ(dialog.keyList()->item(0)->text(), "Enter/Action");
        EXPECT_EQ(dialog.actionList()->count(), 17);
        EXPECT_EQ(dialog.actionList()->currentText(), "Toggle fullscreen"); // Enter's
        // No row is selected yet, although the action list already shows Enter's binding.
        EXPECT_EQ(dialog.keyList()->selectedItems().size(), 0);

        // The grabber is replaced by one that answers 0x41 at once, so clicking Grab needs no key
        // press.
        dialog.setKeyGrabber([](QWidget*) { return 0x41; });
        dialog.grabButton()->click();
        // The grabbed key gets its own selected row bound to None, and the working map already
        // holds 0 for it.
        EXPECT_EQ(dialog.keyList()->currentItem()->text(), "A");
        EXPECT_EQ(dialog.actionList()->currentText(), "None");
        EXPECT_TRUE(dialog.releaseButton()->isEnabled());
        EXPECT_EQ(context().keys.entry(0x41), 0);

        // "Left" cannot be released, but rebound.
        dialog.keyList()->setCurrentRow(6, QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(dialog.keyList()->currentItem()->text(), "Left");
        // Release is disabled for this row, and clicking it anyway leaves the entry at 116.
        EXPECT_FALSE(dialog.releaseButton()->isEnabled());
        dialog.releaseButton()->click();
        EXPECT_EQ(context().keys.entry(37), 116);
        dialog.actionList()->setCurrentIndex(12);
        // The rebinding is driven by emitting activated, as a user's pick would, after the index
        // is set.
        emit dialog.actionList()->activated(12);
        EXPECT_EQ(context().keys.entry(37), 57665);
        dialog.reject();
    });
    // Reject restores 37's binding in the live map, leaves A unhandled and writes no Keys section.
    EXPECT_EQ(context().keys.entry(37), 116);
    EXPECT_EQ(context().keys.entry(0x41), KeyMap::Unhandled);
    EXPECT_FALSE(store().sectionExists("Keys"));

    runDialog<ButtonsDialog>(command::Buttons, [&](ButtonsDialog& dialog) {
        // A second grab, answered with 0xC2, is bound to the action at index 2 and accepted.
        dialog.setKeyGrabber([](QWidget*) { return 0xC2; });
        dialog.grabButton()->click();
        dialog.actionList()->setCurrentIndex(2);
        emit dialog.actionList()->activated(2);
        dialog.accept();
    });
    // A fresh KeyMap loaded from the store proves the binding was written, and that 37 kept its
    // 116.
    KeyMap stored;
    stored.load(store());
    EXPECT_EQ(stored.entry(0xC2), 113);
    EXPECT_EQ(stored.entry(37), 116);
}

TEST_F(SettingsDialogsTest, GrabKeyEndsWithTheKeysCodeOrWithout)
{
    struct Case {
        int qtKey;
        int code;
    };
    const Case cases[] = {
        { Qt::Key_A, 0x41 },
        { Qt::Key_Space, 32 },
        { Qt::Key_Return, 13 },
        { Qt::Key_VolumeUp, -2 }, // a device button: whatever its code, one of 0xC1..
        { Qt::Key_Escape, -1 },
    };
    for (const auto& c : cases) {
        // Each case uses its own grab dialog, shown, which one key press must end.
        GrabKeyDialog dialog;
        dialog.show();
        // An unmodified press is sent straight to the dialog, with no real keyboard involved.
        QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
        // -2 marks a device button whose exact code is not fixed, so only its range is checked.
        if (c.code == -2) {
            EXPECT_TRUE(isHardwareButton(dialog.grabbedCode())) << c.qtKey;
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(dialog.grabbedCode(), c.code) << c.qtKey;
            // Codes above 0 accept the dialog; Escape's -1 rejects it and is still reported as the
            // grabbed code.
            EXPECT_EQ(dialog.result(), c.code > 0 ? QDialog::Accepted : QDialog::Rejected) << c.qtKey;
        }
    }
}

TEST_F(SettingsDialogsTest, GeneralNormalisesTypedNumbersAndAppliesTheFontCacheAtOnce)
{
    open();
    runDialog<MiscOptionsDialog>(command::General, [&](MiscOptionsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Miscellaneous options");
        EXPECT_FALSE(dialog.multipleInstancesBox()->isChecked());
        EXPECT_TRUE(dialog.dictionaryBox()->isChecked());
        EXPECT_TRUE(dialog.rotateButtonsBox()->isChecked());
        EXPECT_EQ(dialog.fontCacheBox()->value(), 6);
        EXPECT_EQ(dialog.fileBufferBox()->value(), 16);
        EXPECT_EQ(dialog.bookmarksBox()->value(), 64);
        EXPECT_FALSE(dialog.notePopupBox()->isChecked());
        // Typed beyond the arrows' stops; the arrows bring it back.
        dialog.fontCacheBox()->setValue(100);
        // The box keeps the typed 100 while the dialog is open.
        EXPECT_EQ(dialog.fontCacheBox()->value(), 100);
        dialog.fileBufferBox()->setValue(2000);
        dialog.rotateButtonsBox()->setChecked(false);
        dialog.accept();
    });
    // The stored values come back normalised: the typed 100 as 32, and the typed 2000 as 1048576.
    EXPECT_EQ(store().getInt(Parameters, "FontCacheSize", 0), 32);
    EXPECT_EQ(store().getInt(Parameters, "FileBufSize", 0), 1048576);
    EXPECT_EQ(store().getInt(Parameters, "RotateButtons", -1), 0);
    // The font cache takes the new limit of 32 while the program runs.
    EXPECT_EQ(context().fonts.limit(), 32);
    EXPECT_FALSE(view->controller().rotateButtons());
    // Values the dialog did not change are not written, so TapZones, AllowOnlyOneInstance and
    // NumBookmarks stay absent.
    const auto written = valueNames(store(), Parameters);
    EXPECT_EQ(written.count("TapZones"), 0u);
    EXPECT_EQ(written.count("AllowOnlyOneInstance"), 0u);
    EXPECT_EQ(written.count("NumBookmarks"), 0u);
}

TEST_F(SettingsDialogsTest, GeneralNotePopupAndTapZonesReachTheOpenView)
{
    open();
    // Flips whatever tap-zone setting the view starts with, so the test holds either way.
    const bool zones = view->controller().tapZones();
    runDialog<MiscOptionsDialog>(command::General, [&](MiscOptionsDialog& dialog) {
        dialog.notePopupBox()->setChecked(true);
        dialog.tapZonesBox()->setChecked(!zones);
        dialog.accept();
    });
    EXPECT_TRUE(view->controller().notePopup());
    EXPECT_EQ(view->controller().tapZones(), !zones);
    // Both are stored as 1 or 0; the default of -1 would show a value that was never written.
    EXPECT_EQ(store().getInt(Parameters, "NotePopup", -1), 1);
    EXPECT_EQ(store().getInt(Parameters, "TapZones", -1), zones ? 0 : 1);
}

TEST_F(SettingsDialogsTest, NumberBoxArrowsStopAtTheirOwnRange)
{
    // The arrows stop at 2 and 32, while setValue still accepts 100 and 1, as the checks below
    // show.
    NumberBox box(2, 32, 0, 1000);
    box.setValue(100);
    EXPECT_EQ(box.value(), 100);
    // One step up from a typed 100 is pulled back to 32, not 101, and a second step stays there.
    box.stepBy(1);
    EXPECT_EQ(box.value(), 32);
    box.stepBy(1);
    EXPECT_EQ(box.value(), 32);
    box.setValue(1);
    // One step down from 1 gives 0, which is raised to 2; five steps up then give 7.
    box.stepBy(-1);
    EXPECT_EQ(box.value(), 2);
    box.stepBy(5);
    EXPECT_EQ(box.value(), 7);
}

TEST_F(SettingsDialogsTest, AutoscrollClockOffNarrowsTheClockArea)
{
    open();
    runDialog<AutoscrollDialog>(command::Autoscroll, [](AutoscrollDialog& dialog) {
        EXPECT_TRUE(dialog.clockBox()->isChecked());
        EXPECT_FALSE(dialog.enableBox()->isChecked());
        EXPECT_TRUE(dialog.lineButton()->isChecked());
        EXPECT_EQ(dialog.timeoutBox()->value(), 9);
        dialog.accept();
    });
    // Accepting the defaults writes nothing to Parameters.
    EXPECT_TRUE(parametersUnchanged());

    runDialog<AutoscrollDialog>(command::Autoscroll, [](AutoscrollDialog& dialog) {
        dialog.clockBox()->setChecked(false);
        // Page mode is stored as AutoscrollMode 1.
        dialog.pageButton()->setChecked(true);
        dialog.accept();
    });
    EXPECT_EQ(view->controller().clockAreaWidth(), 20);
    EXPECT_EQ(store().getInt(Parameters, "ClockEnable", -1), 0);
    EXPECT_EQ(store().getInt(Parameters, "AutoscrollMode", -1), 1);
    // The timeout, left at 9, is written too once other values changed.
    EXPECT_EQ(store().getInt(Parameters, "AutoscrollTimeout", -1), 9);
}

TEST_F(SettingsDialogsTest, EveryDialogFitsAPhoneScreenAndShowsWholeOnADesktop)
{
    // The dialogs are built directly over edits of the context's tables, with no frame or book;
    // the colour edit starts at gamma 2200000.
    ColorsEdit colors(context().colors, 2200000);
    StylesEdit styles(context().styles);
    ButtonsEdit buttons(context().keys);
    std::vector<std::unique_ptr<SettingsDialog>> dialogs;
    dialogs.push_back(std::make_unique<DisplayDialog>(DisplaySettings {}, context().colors));
    dialogs.push_back(std::make_unique<ColorsDialog>(colors));
    dialogs.push_back(std::make_unique<StylesDialog>(styles));
    dialogs.push_back(std::make_unique<ButtonsDialog>(buttons));
    dialogs.push_back(std::make_unique<MiscOptionsDialog>(GeneralOptions {}));
    dialogs.push_back(std::make_unique<AutoscrollDialog>(AutoscrollSettings {}));
    // Each dialog is shown and fitted first to a 360 by 640 phone screen, then to a 1920 by 1080
    // desktop, with 5 ms of events after each fit so the layout settles.
    for (auto& dialog : dialogs) {
        const QString name = dialog->windowTitle();
        dialog->show();
        dialog->fitInto(QSize(360, 640));
        test::runEventsFor(5);
        EXPECT_LE(dialog->width(), 360) << name.toStdString();
        EXPECT_LE(dialog->height(), 640) << name.toStdString();
        // Controls scroll up and down at most: nothing is cut off at the side.
        EXPECT_LE(dialog->scrollArea()->widget()->width(), dialog->scrollArea()->viewport()->width())
            << name.toStdString();
        EXPECT_FALSE(dialog->scrollArea()->horizontalScrollBar()->isVisible()) << name.toStdString();

        dialog->fitInto(QSize(1920, 1080));
        test::runEventsFor(5);
        // On the desktop no vertical scroll bar shows, and the viewport is at least as tall as the
        // controls' minimum height.
        EXPECT_FALSE(dialog->scrollArea()->verticalScrollBar()->isVisible()) << name.toStdString();
        EXPECT_GE(dialog->scrollArea()->viewport()->height(), dialog->scrollArea()->widget()->minimumSizeHint().height())
            << name.toStdString();
        // Hidden before the next dialog is shown.
        dialog->hide();
    }
}

}
}
