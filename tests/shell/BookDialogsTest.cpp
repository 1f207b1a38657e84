// The dialogs of the book commands ("Contents...", "Find...", "File
// format...", "About..."), driven through their widgets while the frame runs
// them over an open book.

#include "shell/AboutDialog.h"
#include "shell/AddBookmarkDialog.h"
#include "shell/ContentsDialog.h"
#include "shell/FileFormatDialog.h"
#include "shell/FindDialog.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "document/DocumentFormat.h"
#include "encodings/CodePageTable.h"
#include "layout/PageFormatter.h"
#include "reading/Book.h"
#include "reading/ContentsTree.h"
#include "reading/FileState.h"
#include "tests/shell/ShownFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace zelbo {
namespace {

// Opens a book in a shown frame and runs each command's dialog through its widgets, then checks
// the book's contents list, page and command states.
class BookDialogsTest : public test::ShownFrameTest {
protected:
    void openBook(const std::filesystem::path& book) { openFrame(book); }

    // Dispatches queued commands until the queue is empty; the find's result only reaches the view
    // this way.
    void runQueued()
    {
        while (auto id = app().commandQueue().takeFirst())
            frame->dispatchCommand(*id);
    }

    Position pageStart() const { return view->model().formatter()->start(); }
    FileState& contents() { return view->book()->fileState(); }

    // The tree item of a contents entry or header value.
    static QTreeWidgetItem* itemOf(ContentsDialog& dialog, std::int32_t value)
    {
        QTreeWidgetItemIterator it(dialog.tree());
        for (; *it; ++it) {
            if ((*it)->data(0, ContentsDialog::DataRole).toInt() == value)
                return *it;
        }
        return nullptr;
    }
    static void press(ContentsDialog& dialog, Qt::Key key) { QTest::keyClick(dialog.tree(), key); }
};

TEST_F(BookDialogsTest, AOneBodyBookShowsItsSectionsAtTheRoot)
{
    ZELBO_CORPUS_FILE(path, "fb2/bulgakov_zapiski_yunogo_vracha.fb2");
    openBook(path);
    // Its description is a body too, but not one to read.
    ASSERT_EQ(view->book()->document().bodyCount(), 2);
    ASSERT_EQ(ContentsTree::bodiesShown(*view->book()), 1);
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Contents"));
        QTreeWidget* tree = dialog.tree();
        ASSERT_GT(tree->topLevelItemCount(), 1);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const std::int32_t value = tree->topLevelItem(i)->data(0, ContentsDialog::DataRole).toInt();
            EXPECT_GE(value, 0);
            // Each top-level label is the entry's title, asked for with the book.
            EXPECT_EQ(tree->topLevelItem(i)->text(0), QString::fromStdU16String(contents().entryTitle(value, view->book())));
        }
        // The reading position, the book's start, selects the first entry.
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    });
}

TEST_F(BookDialogsTest, WarAndPeaceShowsAHeaderPerBodyWithItsSectionsBelow)
{
    ZELBO_CORPUS_FILE(path, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    openBook(path);
    Book& book = *view->book();
    ASSERT_EQ(ContentsTree::bodiesShown(book), 2);
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        QTreeWidget* tree = dialog.tree();
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        int below = 0;
        for (int body = 0; body < 2; ++body) {
            QTreeWidgetItem* header = tree->topLevelItem(body);
            // Headers carry `~body`: -1 for body 0, -2 for body 1.
            EXPECT_EQ(header->data(0, ContentsDialog::DataRole).toInt(), ~body);
            EXPECT_EQ(header->text(0), QString::fromStdU16String(book.document().bodyName(body)));
            EXPECT_GT(header->childCount(), 0) << "body " << body;
            // Every entry below a header is of its body.
            QTreeWidgetItemIterator it(header);
            // The iterator walks on past this header's subtree; it stops at the next top-level
            // item, which has no parent, or once the item's top ancestor is another header.
            for (++it; *it && (*it)->parent(); ++it) {
                QTreeWidgetItem* top = *it;
                while (top->parent())
                    top = top->parent();
                if (top != header)
                    break;
                const std::int32_t value = (*it)->data(0, ContentsDialog::DataRole).toInt();
                EXPECT_EQ(contents().entryPosition(value).body, body);
                ++below;
            }
        }
        // Entries counted under both headers together must be all entries, so none is left out.
        EXPECT_EQ(below, contents().entryCount());
    });
}

TEST_F(BookDialogsTest, DeleteAsksForBookmarksOnlyAndCancelKeepsThem)
{
    openBook(writeBook("marks.txt", 200));
    // Two bookmarks, at paragraphs 20 and 40; entry 0 is the one at 20.
    contents().addEntry(0, 0, 0, u"kept", { 20, 0, 0 }, ContentsFlag::Bookmark, -1);
    contents().addEntry(0, 0, 0, u"another", { 40, 0, 0 }, ContentsFlag::Bookmark, -1);
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        int questions = 0;
        // Replaces the question box with a callback that counts calls and answers yes.
        dialog.setConfirm([&](QWidget*) {
            ++questions;
            return true;
        });
        QTreeWidgetItem* mark = itemOf(dialog, 0);
        ASSERT_TRUE(mark);
        dialog.tree()->setCurrentItem(mark);
        press(dialog, Qt::Key_Delete);
        EXPECT_EQ(questions, 1);
        EXPECT_FALSE(itemOf(dialog, 0));
        // Cancel drops the deletion: both entries remain and neither keeps the deletion mark.
        dialog.reject();
    });
    ASSERT_EQ(contents().entryCount(), 2);
    EXPECT_EQ(contents().entries()[0].flags & ContentsFlag::MarkedForDeletion, 0u);

    // "No" keeps the item; OK commits what "Yes" marked.
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        // Answering no keeps the item; the second Delete, answered yes, removes it from the tree.
        dialog.setConfirm([](QWidget*) { return false; });
        dialog.tree()->setCurrentItem(itemOf(dialog, 1));
        press(dialog, Qt::Key_Delete);
        EXPECT_TRUE(dialog.asked());
        EXPECT_TRUE(itemOf(dialog, 1));
        dialog.setConfirm([](QWidget*) { return true; });
        press(dialog, Qt::Key_Delete);
        // Entry 0 is current when OK commits, and the test expects one history entry afterwards.
        dialog.tree()->setCurrentItem(itemOf(dialog, 0));
        dialog.accept();
    });
    ASSERT_EQ(contents().entryCount(), 1);
    EXPECT_EQ(contents().entryTitle(0, nullptr), u"kept");
    EXPECT_EQ(view->controller().history().entries().size(), 1u);
}

TEST_F(BookDialogsTest, DeleteOnASectionDoesNothing)
{
    ZELBO_CORPUS_FILE(path, "fb2/bulgakov_zapiski_yunogo_vracha.fb2");
    openBook(path);
    const int count = contents().entryCount();
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        dialog.setConfirm([](QWidget*) { return true; });
        // The first top-level item of this book is a section, not a bookmark, so it is neither
        // asked about, removed nor edited.
        QTreeWidgetItem* section = dialog.tree()->topLevelItem(0);
        dialog.tree()->setCurrentItem(section);
        press(dialog, Qt::Key_Delete);
        EXPECT_FALSE(dialog.asked());
        EXPECT_EQ(dialog.tree()->topLevelItem(0), section);
        // Nor does F2 edit its label.
        press(dialog, Qt::Key_F2);
        EXPECT_FALSE(dialog.editing());
        dialog.accept();
    });
    EXPECT_EQ(contents().entryCount(), count);
}

TEST_F(BookDialogsTest, RenamingEditsInPlaceAndTheSameTextMarksNothing)
{
    openBook(writeBook("rename.txt", 200));
    contents().addEntry(0, 0, 0, u"label", { 30, 0, 0 }, ContentsFlag::Bookmark, -1);
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        QTreeWidgetItem* mark = itemOf(dialog, 0);
        ASSERT_TRUE(mark);
        dialog.tree()->setCurrentItem(mark);
        press(dialog, Qt::Key_F2);
        ASSERT_TRUE(dialog.editing());
        // OK while editing ends the edit and keeps the dialog.
        dialog.accept();
        EXPECT_FALSE(dialog.editing());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(contents().entries()[0].flags & ContentsFlag::PendingTitle, 0u);

        press(dialog, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(dialog.tree()->indexWidget(dialog.tree()->currentIndex()));
        ASSERT_TRUE(editor);
        editor->setText(QStringLiteral("new label"));
        // Cancel while editing drops the edit and keeps the dialog.
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(mark->text(0), QStringLiteral("label"));

        press(dialog, Qt::Key_F2);
        editor = qobject_cast<QLineEdit*>(dialog.tree()->indexWidget(dialog.tree()->currentIndex()));
        ASSERT_TRUE(editor);
        editor->setText(QStringLiteral("new label"));
        // The first OK commits the edit to the item; the second closes the dialog and saves the
        // title to the contents.
        dialog.accept();
        EXPECT_EQ(mark->text(0), QStringLiteral("new label"));
        dialog.accept();
    });
    EXPECT_EQ(contents().entryTitle(0, nullptr), u"new label");
}

TEST_F(BookDialogsTest, DoubleClickOnTheSelectedEntryJumpsThereAndBackReturns)
{
    openBook(writeBook("jump.txt", 300));
    contents().addEntry(0, 0, 0, u"far", { 250, 0, 0 }, ContentsFlag::Bookmark, -1);
    const Position left = pageStart();
    runDialog<ContentsDialog>(command::Contents, [&](ContentsDialog& dialog) {
        QTreeWidgetItem* mark = itemOf(dialog, 0);
        dialog.tree()->setCurrentItem(mark);
        const QRect rect = dialog.tree()->visualItemRect(mark);
        ASSERT_FALSE(rect.isEmpty());
        // A single click first, so the double click lands on an item already selected; the dialog
        // closes on it.
        QTest::mouseClick(dialog.tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(dialog.tree()->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_FALSE(dialog.isVisible());
    });
    // The page holding paragraph 250 starts at or before it, and after paragraph 200.
    EXPECT_LE(pageStart(), (Position { 250, 0, 0 }));
    EXPECT_GT(pageStart(), (Position { 200, 0, 0 }));
    // Back returns to the page left before the jump.
    frame->dispatchCommand(command::Back);
    EXPECT_EQ(pageStart(), left);
}

TEST_F(BookDialogsTest, FindAddBookmarkFileFormatAndAboutShowWhatTheyEdit)
{
    openBook(writeBook("dialogs.txt", 200));
    frame->updateCommandStates();
    // With no contents entries only "Contents..." is disabled, and "Find next" stays disabled
    // until a search.
    for (int id : { command::Find, command::Contents, command::AddBookmark, command::FileFormat, command::About })
        EXPECT_EQ(frame->commandAction(id)->isEnabled(), id != command::Contents) << id;
    EXPECT_FALSE(frame->commandAction(command::FindNext)->isEnabled());

    runDialog<FindDialog>(command::Find, [](FindDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find text"));
        EXPECT_TRUE(dialog.findChild<QLabel*>()->text() == QStringLiteral("Find what:"));
        EXPECT_EQ(dialog.matchCaseBox()->text(), QStringLiteral("Match case"));
        // Found at paragraph 150, where the selection starts once the queued commands run.
        dialog.textEdit()->setText(QStringLiteral("Paragraph 150 word"));
        dialog.accept();
    });
    runQueued();
    EXPECT_EQ(view->controller().selection().start, (Position { 150, 0, 0 }));
    frame->updateCommandStates();
    EXPECT_TRUE(frame->commandAction(command::FindNext)->isEnabled());

    runDialog<AddBookmarkDialog>(command::AddBookmark, [](AddBookmarkDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add bookmark"));
        dialog.textEdit()->setPlainText(QStringLiteral("two\nlines"));
        dialog.accept();
    });
    // One added bookmark is enough to enable "Contents...".
    ASSERT_EQ(contents().entryCount(), 1);
    EXPECT_EQ(contents().entryTitle(0, nullptr), u"two\nlines");
    frame->updateCommandStates();
    EXPECT_TRUE(frame->commandAction(command::Contents)->isEnabled());

    runDialog<FileFormatDialog>(command::FileFormat, [](FileFormatDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File Format"));
        EXPECT_EQ(dialog.formatList()->itemText(0), QStringLiteral("Auto"));
        // Both lists carry "Auto" first and then one row per format or code page table row, and
        // both start at "Auto".
        EXPECT_EQ(dialog.formatList()->count(), static_cast<int>(documentFormats().size()) + 1);
        EXPECT_EQ(dialog.formatList()->itemText(1), QString::fromUtf8(formatName(0)));
        EXPECT_EQ(dialog.encodingList()->itemText(0), QStringLiteral("Auto"));
        EXPECT_EQ(dialog.encodingList()->count(), codePageTable().rowCount() + 1);
        EXPECT_EQ(dialog.formatList()->currentIndex(), 0);
        EXPECT_EQ(dialog.encodingList()->currentIndex(), 0);
        dialog.accept();
    });
    // After OK the page is back at the book's start and "Find next" is disabled again.
    EXPECT_EQ(pageStart(), Position {});
    frame->updateCommandStates();
    EXPECT_FALSE(frame->commandAction(command::FindNext)->isEnabled());

    runDialog<AboutDialog>(command::About, [](AboutDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Zelbo Reader"));
        // About names the program and a version, and shows the book's format choice, the detected
        // format and its compression.
        EXPECT_TRUE(dialog.programLabel()->text().startsWith(QStringLiteral("Zelbo Reader v")));
        EXPECT_TRUE(dialog.bookLabel()->text().contains(QStringLiteral("\nFormat: Auto, detected: ")));
        EXPECT_TRUE(dialog.bookLabel()->text().contains(QStringLiteral("\nCompression: None\n")));
        dialog.accept();
    });
}

}
}
