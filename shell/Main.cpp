// zelbo-reader: the e-book reader.

#include "shell/ApplicationContext.h"
#include "shell/InstanceCheck.h"
#include "shell/OpenFileDialog.h"
#include "shell/ReaderApp.h"
#include "shell/Translations.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "platform/ErrorReporter.h"
#include "platform/SqliteSettingsStore.h"
#include "qt/InstanceServer.h"
#include "qt/MessageBoxReporter.h"

#include <QLocale>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

}

int main(int argc, char** argv)
{
    using namespace zelbo;

    // Answered before any window system is needed, for scripts and packagers.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zelbo-reader %s\n", ZELBO_VERSION);
        return 0;
    }

    ReaderApp app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelbo-reader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
    QTranslator ownTexts;
    QTranslator qtTexts;
    installTranslations(QLocale::system(), ownTexts, qtTexts);
    // The desktop entry's name, so that a compositor groups the window with
    // the entry and shows its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelbo-reader"));
    QGuiApplication::setApplicationDisplayName(QCoreApplication::translate("main", "Zelbo Reader"));

    // Every setting lives under "Software\Zelbo\" and this executable's name.
    const std::string executable = currentExecutablePath();
    const std::filesystem::path settingsPath = SqliteSettingsStore::defaultDatabasePath();
    auto store = std::make_unique<SqliteSettingsStore>(settingsPath, settingsRootFor(executable));
    const Message storeProblem = store->problemMessage();
    SqliteSettingsStore& settingsFile = *store;

    InstanceCheck instance = checkSingleInstance(
        QString::fromStdString(executable), settingsPath.parent_path().string(), app.commandLine(), *store);
    if (instance.handedOver)
        return 255;

    ApplicationContext services(
        std::move(store), std::make_unique<MessageBoxReporter>([&app] { return app.mainWindow(); }));
    ReaderContext& context = services.context();
    // A write the file refuses later in the session is told once, then the
    // session goes on in memory.
    settingsFile.reportProblemsTo(&context.reporter);

    int result = 0;
    {
        VEZEvodi frame(context);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // A page in portrait, as tall as the screen allows.
            QRect available = screen->availableGeometry();
            QSize size(std::min(available.width(), available.height() * 3 / 4), available.height());
            frame.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
        }
        app.setMainWindow(&frame);
        installOpenDialog(frame);
        frame.show();

        std::unique_ptr<QSocketNotifier> signalWatch;
        if (catchTerminationSignals()) {
            signalWatch = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
            QObject::connect(signalWatch.get(), &QSocketNotifier::activated, &frame, [&frame] {
                char byte;
                while (::read(g_signalPipe[0], &byte, 1) > 0) { }
                frame.close();
                QCoreApplication::quit();
            });
        }

        InstanceServer server;
        if (instance.lock && server.listen(instance.endpoint.socketPath))
            QObject::connect(&server, &InstanceServer::received, &frame, &VEZEvodi::receiveHandOver);

        if (!storeProblem.empty()) {
            // Whatever is changed in this session would be lost without a word.
            QTimer::singleShot(
                0, &frame, [&context, storeProblem] { reportMessage(context.reporter, storeProblem); });
        }
        QCoreApplication::postEvent(&frame, new CommandEvent(command::StartupOpen));
        result = app.exec();
        app.setMainWindow(nullptr);
    }
    settingsFile.reportProblemsTo(nullptr);
    return result;
}
