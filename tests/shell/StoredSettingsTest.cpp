// Settings stored outside sense (by hand, by another program, by an old
// version) are read through the ranges the dialogs offer: the page is laid
// out with what the Display dialog then shows.

#include "shell/DisplayDialog.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "layout/PageFormatter.h"
#include "qt/QtFontBackend.h"
#include "tests/shell/ShownFrame.h"

#include <QComboBox>
#include <QSpinBox>

namespace zelbo {
namespace {

class StoredSettingsTest : public test::ShownFrameTest {
protected:
    // What the Display dialog shows: the face, the size, the margins.
    struct Shown {
        QString face;
        int size;
        int margins;
    };
    Shown displayDialog()
    {
        Shown shown {};
        runDialog<DisplayDialog>(command::Display, [&](DisplayDialog& dialog) {
            shown = { dialog.fontList()->currentText(), dialog.sizeBox()->value(), dialog.marginsBox()->value() };
            // OK without a change keeps what is stored.
            dialog.accept();
        });
        return shown;
    }
};

TEST_F(StoredSettingsTest, FontSizesOutsideTheDialogsRangeLayTheDefaultSize)
{
    const auto book = writeBook("sizes.txt", 200);
    for (int stored : { 0, -3, 500 }) {
        SCOPED_TRACE(stored);
        store().writeInt("Parameters", "FontSize", stored);
        // 0 is a margin the dialog offers.
        store().writeInt("Parameters", "Margins", stored == 0 ? -1 : stored);
        openFrame(book);
        EXPECT_EQ(view->model().settings().fontSize, 12);
        EXPECT_EQ(view->model().settings().margins, 3);
        const PageFormatter& page = *view->model().formatter();
        // Not the whole book in specks, nor a letter a page.
        EXPECT_FALSE(page.atDocumentEnd());
        ASSERT_GT(page.lines().size(), 5u);
        EXPECT_GT(page.lines()[0].count, 10);
        const Shown shown = displayDialog();
        EXPECT_EQ(shown.size, 12);
        EXPECT_EQ(shown.margins, 3);
        EXPECT_EQ(store().getInt("Parameters", "FontSize", 0), stored);
        frame.reset();
    }
}

TEST_F(StoredSettingsTest, AnEmptyFaceIsTheDefaultFaceOnThePageAndInTheDialog)
{
    const auto book = writeBook("faces.txt", 50);
    openFrame(book);
    const Shown defaults = displayDialog();
    frame.reset();

    store().writeString("Parameters", "FontFace", "");
    openFrame(book);
    EXPECT_EQ(view->model().settings().fontFace, "Tahoma");
    EXPECT_EQ(displayDialog().face, defaults.face);
    EXPECT_EQ(defaults.face, QtFontBackend::familyFor("Tahoma"));
}

}
}
