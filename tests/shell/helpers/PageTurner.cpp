// A reader that turns pages and is then killed: the test of what a killed
// reader keeps starts it. It is the reader's own frame and view over the
// settings file the reader uses (ZELBO_CONFIG_DIR), given Page Down as a
// key, so the position goes through the view's save timer into the file as
// in the reader.
//
//   test_shell_page_turner BOOK PAGES
//
// Opens BOOK, turns PAGES pages, prints the page start as
// "PARAGRAPH OFFSET BODY" and runs on until it is killed.

#include "shell/ApplicationContext.h"
#include "shell/ReaderApp.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "layout/PageFormatter.h"
#include "platform/ErrorReporter.h"
#include "platform/SqliteSettingsStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    using namespace zelbo;
    if (argc != 3) {
        std::fprintf(stderr, "usage: test_shell_page_turner BOOK PAGES\n");
        return 2;
    }
    const int pages = std::atoi(argv[2]);
    int qtArgc = 1;
    ReaderApp app(qtArgc, argv);
    auto store = std::make_unique<SqliteSettingsStore>(
        SqliteSettingsStore::defaultDatabasePath(), settingsRootFor(ReaderExecutableName));
    if (!store->isPersistent()) {
        std::fprintf(stderr, "no settings file: %s\n", store->problem().c_str());
        return 2;
    }
    ApplicationContext services(std::move(store), std::make_unique<CollectingErrorReporter>());
    VEZEvodi frame(services.context());
    frame.resize(360, 640);
    app.setMainWindow(&frame);
    frame.show();
    app.setCommandLine(QString::fromLocal8Bit(argv[1]));
    if (!frame.startupOpen()) {
        std::fprintf(stderr, "the book did not open\n");
        return 2;
    }
    ReaderView* view = frame.readerView();
    view->setFocus();
    // Each key's command runs when the event loop is idle, one at a time.
    auto runEvents = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runEvents(50);
    for (int i = 0; i < pages; ++i) {
        QTest::keyClick(view, Qt::Key_PageDown);
        runEvents(20);
    }
    QElapsedTimer waited;
    waited.start();
    while (!app.commandQueue().isEmpty() && waited.elapsed() < 10000)
        runEvents(5);
    const Position shown = view->model().formatter()->start();
    std::printf("%d %d %d\n", shown.paragraph, shown.offset, shown.body);
    std::fflush(stdout);
    return app.exec();
}
