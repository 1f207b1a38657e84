/*
 * Turns the command line into the book to open and the arguments left unopened, then drives the
 * command queue from the event loop: each time the loop is about to wait it emits idle and posts
 * the first queued command to the main window, and notify clears the posted flag as that event is
 * delivered.
 */
#include "shell/ReaderApp.h"

#include "shell/CommandLine.h"

#include <QAbstractEventDispatcher>

namespace zelbo {

const QEvent::Type CommandEvent::EventType = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {

// Posted below every other event, so whatever the previous command caused
// (repaints above all) is handled first.
constexpr int CommandPriority = Qt::LowEventPriority - 1;

}

ReaderApp::ReaderApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Qt has taken out the options of its own.
    QStringList words = arguments();
    if (!words.isEmpty())
        words.removeFirst();
    CommandLine line = CommandLine::parse(words);
    m_commandLine = line.book;
    m_notOpened = std::move(line.notOpened);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
        &ReaderApp::onAboutToBlock);
}

ReaderApp::~ReaderApp() = default;

ReaderApp* ReaderApp::instance()
{
    return qobject_cast<ReaderApp*>(QCoreApplication::instance());
}

void ReaderApp::onAboutToBlock()
{
    emit idle();
    if (m_queue.isEmpty() || !m_mainWindow)
        return;
    // A command that is posted but not yet delivered holds back the next one, so two queued
    // commands never run together.
    if (m_posted)
        return;
    auto id = m_queue.takeFirst();
    m_posted = true;
    postEvent(m_mainWindow, new CommandEvent(*id), CommandPriority);
}

bool ReaderApp::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == CommandEvent::EventType)
        m_posted = false;
    return QApplication::notify(receiver, event);
}

}
