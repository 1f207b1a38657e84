// "Add bookmark...": Enter adds the bookmark with the text offered, Shift+Enter
// breaks a line, and a text left blank is named by the page's first words.

#include "shell/AddBookmarkDialog.h"
#include "shell/FindDialog.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "tests/shell/ShownFrame.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace zelbo {
namespace {

// Drives "Add bookmark..." in a shown frame over a written text book and reads the result back
// from the book's contents list.
class AddBookmarkTest : public test::ShownFrameTest {
protected:
    FileState& contents() { return view->book()->fileState(); }
    // The titles of all contents entries in list order, each asked for with a null book argument.
    std::vector<std::u16string> titles()
    {
        std::vector<std::u16string> all;
        for (int i = 0; i < contents().entryCount(); ++i)
            all.push_back(contents().entryTitle(i, nullptr));
        return all;
    }

    // Selects the first match of `text`, as "Find..." does.
    void select(const QString& text)
    {
        // The find runs through queued commands, so the queue is emptied into the frame after the
        // dialog closes; without that nothing would be selected.
        runDialog<FindDialog>(command::Find, [&](FindDialog& dialog) {
            dialog.textEdit()->setText(text);
            dialog.accept();
        });
        while (auto id = app().commandQueue().takeFirst())
            frame->dispatchCommand(*id);
        ASSERT_GT(view->controller().selection().length, 0);
    }
};

TEST_F(AddBookmarkTest, EnterAddsTheOfferedTextAndShiftEnterBreaksALine)
{
    // `writeBook` with 100 paragraphs, whose text reads "Paragraph N word0 word1 ...", as the
    // expected titles show.
    openFrame(writeBook("marks.txt", 100));
    select(QStringLiteral("Paragraph 5 word0"));
    runDialog<AddBookmarkDialog>(command::AddBookmark, [](AddBookmarkDialog& dialog) {
        // The dialog offers the selection's text, itself selected, so plain Enter keeps it and
        // typing replaces it.
        EXPECT_EQ(dialog.textEdit()->textCursor().selectedText(), QStringLiteral("Paragraph 5 word0"));
        QTest::keyClick(dialog.textEdit(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_EQ(titles(), std::vector<std::u16string> { u"Paragraph 5 word0" });

    runDialog<AddBookmarkDialog>(command::AddBookmark, [](AddBookmarkDialog& dialog) {
        // Typing replaces the selected offered text, so the title becomes "two\nlines".
        QTest::keyClicks(dialog.textEdit(), QStringLiteral("two"));
        QTest::keyClick(dialog.textEdit(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(dialog.textEdit(), QStringLiteral("lines"));
        EXPECT_TRUE(dialog.isVisible());
        // The keypad's Enter adds it as well.
        QTest::keyClick(dialog.textEdit(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    // At one place the newest comes first.
    EXPECT_EQ(titles(), (std::vector<std::u16string> { u"two\nlines", u"Paragraph 5 word0" }));
}

TEST_F(AddBookmarkTest, ABlankTextIsNamedByThePagesFirstWords)
{
    openFrame(writeBook("blank.txt", 100));
    // Paragraph 40 is at the page's start, so its words name the blank bookmark.
    view->model().goToPosition({ 40, 0, 0 });
    runDialog<AddBookmarkDialog>(command::AddBookmark, [](AddBookmarkDialog& dialog) {
        EXPECT_TRUE(dialog.textEdit()->toPlainText().isEmpty());
        // Shift+Enter inserts only a line break; a text of blanks still counts as blank.
        QTest::keyClick(dialog.textEdit(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(dialog.textEdit(), Qt::Key_Return);
    });
    // Eight words at most.
    EXPECT_EQ(titles(), std::vector<std::u16string> { u"Paragraph 40 word0 word1 word2 word3 word4 word5" });
    // The bookmark is placed at the page's start, paragraph 40.
    EXPECT_EQ(contents().entryPosition(0), (Position { 40, 0, 0 }));
}

}
}
