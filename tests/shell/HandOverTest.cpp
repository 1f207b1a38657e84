// A book handed over by another start while something still uses the open
// one: it waits until no dialog is open and no command runs, then opens.

#include "shell/AddBookmarkDialog.h"
#include "shell/ContentsDialog.h"
#include "shell/FileFormatDialog.h"
#include "shell/FindDialog.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "tests/shell/ShownFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <functional>

namespace zelbo {
namespace {

class HandOverTest : public test::ShownFrameTest {
protected:
    void SetUp() override
    {
        ShownFrameTest::SetUp();
        first = writeBook("first.txt", 200);
        second = writeBook("second.txt", 40);
    }

    std::string shownPath() const { return view->book()->path(); }

    // The state a book keeps in the settings, as it opens next time.
    std::unique_ptr<Book> reopened(const std::filesystem::path& path)
    {
        auto book = Book::open(context(), path.string());
        EXPECT_TRUE(book) << path;
        return book;
    }

    std::filesystem::path first;
    std::filesystem::path second;
};

// Each dialog the frame runs over the open book, open while another start
// hands over a book: the book stays until the dialog has closed and its
// command has used it, then the handed-over one opens. Whatever the dialog
// chose lands on the book it was opened for.
TEST_F(HandOverTest, ABookHandedOverWhileADialogIsOpenWaitsForIt)
{
    struct Case {
        const char* name;
        int command;
        std::function<void(QDialog&)> act;
    };
    const Case cases[] = {
        { "Contents", command::Contents,
            [](QDialog& dialog) {
                auto& contents = static_cast<ContentsDialog&>(dialog);
                contents.tree()->setCurrentItem(contents.tree()->topLevelItem(0));
            } },
        { "Add bookmark", command::AddBookmark,
            [](QDialog& dialog) {
                static_cast<AddBookmarkDialog&>(dialog).textEdit()->setPlainText(QStringLiteral("kept mark"));
            } },
        { "File format", command::FileFormat,
            [](QDialog& dialog) { static_cast<FileFormatDialog&>(dialog).formatList()->setCurrentIndex(2); } },
        { "Find", command::Find,
            [](QDialog& dialog) { static_cast<FindDialog&>(dialog).textEdit()->setText(QStringLiteral("word3")); } },
        { "Display", command::Display, {} },
        { "Colors", command::Colors, {} },
        { "Styles", command::Styles, {} },
        { "Buttons", command::Buttons, {} },
        { "General", command::General, {} },
        { "Autoscroll", command::Autoscroll, {} },
        { "About", command::About, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().deleteSection("Bookmarks");
        openFrame(first);
        // Contents lists the book's entries: one bookmark.
        view->book()->fileState().addEntry(0, 0, 0, u"mark", { 100, 0, 0 }, ContentsFlag::Bookmark, -1);

        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            driven = true;
            frame->receiveHandOver(QString::fromStdString(second.string()));
            test::runEventsFor(30);
            EXPECT_EQ(shownPath(), first.string());
            EXPECT_EQ(frame->heldRequests().waiting(), 1u);
            if (c.act)
                c.act(*dialog);
            dialog->accept();
        });
        frame->dispatchCommand(c.command);
        ASSERT_TRUE(driven) << "no dialog";
        ASSERT_TRUE(test::runEventsUntil([&] { return shownPath() == second.string(); }));
        EXPECT_EQ(frame->heldRequests().waiting(), 0u);
        EXPECT_TRUE(messages->empty());

        // The choices went to the first book's state, none to the second's.
        if (c.command == command::AddBookmark || c.command == command::FileFormat) {
            frame.reset();
            auto before = reopened(first);
            auto after = reopened(second);
            if (c.command == command::AddBookmark) {
                ASSERT_EQ(before->fileState().entryCount(), 2);
                EXPECT_EQ(after->fileState().entryCount(), 0);
            } else {
                EXPECT_EQ(before->formatChoice(), 1);
                EXPECT_EQ(after->formatChoice(), -1);
            }
        }
        frame.reset();
    }
}

// A message box no command opened (a problem told at start-up) holds the
// hand-over as well, which opens once the box is gone.
TEST_F(HandOverTest, AMessageBoxHoldsAHandOverUntilItCloses)
{
    openFrame(first);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("told"), QMessageBox::Ok, frame.get());
    box.open();
    frame->receiveHandOver(QString::fromStdString(second.string()));
    test::runEventsFor(30);
    EXPECT_EQ(shownPath(), first.string());
    box.close();
    ASSERT_TRUE(test::runEventsUntil([&] { return shownPath() == second.string(); }));
}

// Requests keep their order: two starts while a dialog is open open their
// books one after the other, and the last one stays.
TEST_F(HandOverTest, SeveralHeldHandOversOpenInTheirOrder)
{
    auto third = writeBook("third.txt", 10);
    openFrame(first);
    runDialog<FindDialog>(command::Find, [&](FindDialog&) {
        frame->receiveHandOver(QString::fromStdString(second.string()));
        frame->receiveHandOver(QString::fromStdString(third.string()));
        test::runEventsFor(30);
        EXPECT_EQ(frame->heldRequests().waiting(), 2u);
    });
    ASSERT_TRUE(test::runEventsUntil([&] { return frame->heldRequests().waiting() == 0; }));
    test::runEventsFor(30);
    EXPECT_EQ(shownPath(), third.string());
    std::vector<std::string> recent = FileState::recentFiles(3, store()).paths;
    EXPECT_EQ(recent, (std::vector<std::string> { third.string(), second.string(), first.string() }));
}


// Start-up asks for a book (none named, none recent) and another start hands
// one over meanwhile: the asking cancelled, the handed-over book opens in
// place of the one start-up did not get. One that does not open either ends
// the reader as a cancelled start-up does.
TEST_F(HandOverTest, ABookHandedOverWhileStartUpAsksOpensWhenTheAskingIsCancelled)
{
    struct Case {
        const char* name;
        std::filesystem::path handed;
        bool opens;
    };
    const Case cases[] = {
        { "a book", second, true },
        { "no book", folder.path() / "missing.txt", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().setCommandLine(QString());
        store().deleteSection("Bookmarks");
        frame = std::make_unique<VEZEvodi>(context());
        frame->resize(320, 480);
        frame->show();
        frame->setOpenDialog([&](std::string&) {
            frame->receiveHandOver(QString::fromStdString(c.handed.string()));
            test::runEventsFor(30);
            EXPECT_FALSE(frame->isReaderView());
            return std::string();
        });
        frame->dispatchCommand(command::StartupOpen);
        if (c.opens) {
            ASSERT_TRUE(test::runEventsUntil([&] { return frame->isReaderView(); }));
            EXPECT_EQ(frame->readerView()->book()->path(), second.string());
            EXPECT_EQ(frame->windowTitle(), "second.txt");
            EXPECT_TRUE(frame->isVisible());
        } else {
            EXPECT_TRUE(test::runEventsUntil([&] { return !frame->isVisible(); }));
            EXPECT_FALSE(frame->isReaderView());
        }
        EXPECT_EQ(frame->heldRequests().waiting(), 0u);
        frame.reset();
    }
}
}
}
