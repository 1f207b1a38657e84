#pragma once

// A fixture for tests that work on a shown frame with a book open in it, and
// drive the dialogs its commands run.

#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "tests/shell/ShellTestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace zelbo::test {

class ShownFrameTest : public ShellTest {
protected:
    // Opens `book` as the start-up book of a frame of this size, shown.
    void openFrame(const std::filesystem::path& book, int width = 320, int height = 480)
    {
        app().setCommandLine(QString::fromStdString(book.string()));
        frame = std::make_unique<VEZEvodi>(context());
        frame->resize(width, height);
        frame->show();
        ASSERT_TRUE(frame->startupOpen());
        view = frame->readerView();
        runEventsFor(10);
    }

    void TearDown() override
    {
        frame.reset();
        ShellTest::TearDown();
    }

    // Runs a command whose dialog `drive` works through; the dialog is
    // cancelled if `drive` leaves it open, and any other modal window closed.
    template <typename Dialog>
    void runDialog(int id, const std::function<void(Dialog&)>& drive)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<Dialog*>(modal);
            if (!dialog) {
                if (modal)
                    modal->close();
                return;
            }
            driven = true;
            drive(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        frame->dispatchCommand(id);
        EXPECT_TRUE(driven) << "no dialog for " << id;
    }

    std::unique_ptr<VEZEvodi> frame;
    ReaderView* view { nullptr };
};

}
