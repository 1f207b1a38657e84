// zelbo-reader: the e-book reader.

#include "shell/ApplicationContext.h"
#include "shell/CommandLine.h"
#include "shell/InstanceCheck.h"
#include "shell/OpenFileDialog.h"
#include "shell/ReaderApp.h"
#include "shell/ReaderStyle.h"
#include "shell/Translations.h"
#include "shell/VEZEvodi.h"

#include "encodings/CodePageTable.h"
#include "view/CommandIds.h"
#include "platform/ErrorReporter.h"
#include "platform/SqliteSettingsStore.h"
#include "reading/BookPreload.h"
#include "qt/InstanceServer.h"
#include "qt/MessageBoxReporter.h"

#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A termination signal (logging out, shutting down, Ctrl+C in a terminal)
// closes the reader as Exit would, so the reading position is saved. The
// handler only writes to a pipe that the event loop watches.
int g_signalPipe[2] = { -1, -1 };

void onTerminationSignal(int)
{
    char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

bool catchTerminationSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
    return true;
}

// Posts a command once `widget` has been painted for the first time, so that
// the window (command bar and an empty page) is on the screen before a long
// book load holds the event loop. A window that is never exposed (started
// minimised, another desktop) gets the command after a short wait instead.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget& widget, QObject& target, int command)
        : m_target(&target)
        , m_command(command)
    {
        widget.installEventFilter(this);
        QTimer::singleShot(NeverPaintedMilliseconds, this, [this] { post(); });
    }

    // Delivers the command now if it has not run yet: a quit or a hand-over
    // that comes before the first paint finds the start-up book opened
    // first, as it was asked for first.
    void flush()
    {
        post();
        if (m_target)
            QCoreApplication::sendPostedEvents(m_target);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Posted from inside the paint: it runs once the painted window has
        // been flushed to the screen.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            post();
        }
        return false;
    }

private:
    static constexpr int NeverPaintedMilliseconds = 500;

    void post()
    {
        if (m_posted || !m_target)
            return;
        m_posted = true;
        QCoreApplication::postEvent(m_target, new zelbo::CommandEvent(m_command));
    }

    QPointer<QObject> m_target;
    int m_command;
    bool m_posted { false };
};

// The settings file and the start-up book's preload, made together.
struct OpenedSettings {
    std::unique_ptr<zelbo::SqliteSettingsStore> store;
    std::unique_ptr<zelbo::BookPreload> preload;
};

// "--help" and "--version", answered before Qt needs a display, for
// scripts, packagers and terminals without one. The help is in the user's
// language, which needs Qt's core alone. Nothing when the command line asks
// for a book.
std::optional<int> answerWithoutDisplay(int argc, char** argv)
{
    using zelbo::CommandLine;
    switch (CommandLine::parse(argc, argv).request) {
    case CommandLine::Request::Read:
        return std::nullopt;
    case CommandLine::Request::Version:
        std::printf("zelbo-reader %s\n", ZELBO_VERSION);
        return 0;
    case CommandLine::Request::Help:
        break;
    }
    QCoreApplication core(argc, argv);
    QTranslator ownTexts;
    QTranslator qtTexts;
    zelbo::installTranslations(QLocale::system(), ownTexts, qtTexts);
    std::fputs(zelbo::CommandLineHelp::text().toLocal8Bit().constData(), stdout);
    return 0;
}

}

int main(int argc, char** argv)
{
    using namespace zelbo;

    if (std::optional<int> answered = answerWithoutDisplay(argc, argv))
        return *answered;

    // Without a session bus (a bare X server), the first use of D-Bus by Qt's
    // accessibility and menu checks would start one through X11 autolaunch,
    // a process of its own and a tenth of a second before the window shows.
    // The reader needs no bus; a desktop session, which has one, is unaffected.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    // The code page table (an ICU converter opened for each of fifty code
    // pages), which the first book's load asks for, is built on another
    // thread while the window system starts; a load that comes sooner waits
    // for it. The font configuration (some fifty files and the font caches)
    // is read there next: it is read on first use of a font, and nothing uses
    // fonts before the window's first paint. Should a font be needed sooner,
    // the font library settles it between the two readers.
    std::jthread warmUp([] {
        codePageTable();
        FcInit();
    });
    // Caught from the start: a signal that comes while Qt starts is kept in
    // the pipe and closes the reader once its event loop runs.
    const bool signalsCaught = catchTerminationSignals();

    // Every setting lives under "Software\Zelbo\" and this executable's name.
    // The settings file is opened (created, on a first start) on a thread of
    // its own as well, which then starts the preload of the book start-up
    // opens first: a small one loads meanwhile too. Nothing else uses the
    // settings before the window system is up.
    const std::string executable = currentExecutablePath();
    const std::filesystem::path settingsPath = SqliteSettingsStore::defaultDatabasePath();
    std::future<OpenedSettings> settingsOpening = std::async(std::launch::async,
        [&settingsPath, root = settingsRootFor(executable),
            commandLine = CommandLine::parse(argc, argv).book.toStdString()] {
            OpenedSettings opened;
            opened.store = std::make_unique<SqliteSettingsStore>(settingsPath, root);
            opened.preload = VEZEvodi::startupPreload(*opened.store, commandLine);
            return opened;
        });

    ReaderApp app(argc, argv);
    QApplication::setStyle(new ReaderStyle(QApplication::style()->name()));
    QCoreApplication::setApplicationName(QStringLiteral("zelbo-reader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
    QTranslator ownTexts;
    QTranslator qtTexts;
    installTranslations(QLocale::system(), ownTexts, qtTexts);
    // The desktop entry's name, so that a compositor groups the window with
    // the entry and shows its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelbo-reader"));
    QGuiApplication::setApplicationDisplayName(QCoreApplication::translate("main", "Zelbo Reader"));

    OpenedSettings opened = settingsOpening.get();
    std::unique_ptr<SqliteSettingsStore> store = std::move(opened.store);
    const Message storeProblem = store->problemMessage();
    SqliteSettingsStore& settingsFile = *store;

    const CommandLine handedOver { CommandLine::Request::Read, app.commandLine(), app.notOpened() };
    InstanceCheck instance = checkSingleInstance(
        QString::fromStdString(executable), settingsPath.parent_path().string(), handedOver.handOverText(), *store);
    // The running reader took the book: this start did what it was asked.
    if (instance.handedOver)
        return 0;

    ApplicationContext services(
        std::move(store), std::make_unique<MessageBoxReporter>([&app] { return app.mainWindow(); }));
    services.setIndexCache(std::make_unique<IndexCache>(IndexCache::defaultFolder(), IndexCache::Limits {}));
    ReaderContext& context = services.context();
    // A write the file refuses later in the session is told once, then the
    // session goes on in memory.
    settingsFile.reportProblemsTo(&context.reporter);

    int result = 0;
    {
        VEZEvodi frame(context, std::move(opened.preload));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // A page in portrait, as tall as the screen allows.
            QRect available = screen->availableGeometry();
            QSize size(std::min(available.width(), available.height() * 3 / 4), available.height());
            frame.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
        }
        warmUp.join();
        app.setMainWindow(&frame);
        installOpenDialog(frame);
        frame.show();

        // A small book loaded while the window system started opens now,
        // before the window's first paint, which then shows its first page.
        // Any other opens once the window is on the screen.
        std::optional<AfterFirstPaint> startup;
        const bool openedFirst = frame.startupBookLoaded();
        if (openedFirst)
            frame.dispatchCommand(command::StartupOpen);
        else
            startup.emplace(*frame.centralWidget(), frame, command::StartupOpen);
        std::unique_ptr<QSocketNotifier> signalWatch;
        if (signalsCaught) {
            signalWatch = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
            QObject::connect(signalWatch.get(), &QSocketNotifier::activated, &frame, [&frame, &startup] {
                char byte;
                while (::read(g_signalPipe[0], &byte, 1) > 0) { }
                if (startup)
                    startup->flush();
                frame.close();
                QCoreApplication::quit();
            });
        }

        InstanceServer server;
        if (instance.lock && server.listen(instance.endpoint.socketPath)) {
            QObject::connect(&server, &InstanceServer::received, &frame, [&frame, &startup](const QString& commandLine) {
                if (startup)
                    startup->flush();
                frame.receiveHandOver(commandLine);
            });
        }

        if (!storeProblem.empty()) {
            // Whatever is changed in this session would be lost without a word.
            QTimer::singleShot(
                0, &frame, [&context, storeProblem] { reportMessage(context.reporter, storeProblem); });
        }
        // A book that did not open closed the window before the event loop,
        // which would then wait for nothing.
        if (!openedFirst || frame.isVisible())
            result = app.exec();
        app.setMainWindow(nullptr);
    }
    settingsFile.reportProblemsTo(nullptr);
    return result;
}
