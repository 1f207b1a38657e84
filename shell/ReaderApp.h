#pragma once

#include "view/CommandQueue.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace zelbo {

// A command id delivered to the main window, as a menu item would deliver it.
class CommandEvent final : public QEvent {
public:
    static const QEvent::Type EventType;
    explicit CommandEvent(int id)
        : QEvent(EventType)
        , m_id(id)
    {
    }
    int id() const { return m_id; }

private:
    int m_id;
};

// The application object: the command line, the main window and the queue of
// commands issued from input. Each time the message loop runs out of work it
// posts the first queued command to the main window, at most one per idle
// period, so queued commands run one after another, each after the previous
// one and the repainting it caused.
class ReaderApp final : public QApplication {
    Q_OBJECT
public:
    ReaderApp(int& argc, char** argv);
    ~ReaderApp() override;

    static ReaderApp* instance();

    // The book the command line names (CommandLine::book: "-d" for the
    // dictionary, empty for none), and the further arguments, which are not
    // opened.
    const QString& commandLine() const { return m_commandLine; }
    const QStringList& notOpened() const { return m_notOpened; }
    void setCommandLine(const QString& book, QStringList notOpened = {})
    {
        m_commandLine = book;
        m_notOpened = std::move(notOpened);
    }

    QWidget* mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    void queueCommand(int id) { m_queue.queue(id); }
    int lastQueuedCommand() const { return m_queue.last(); }
    CommandQueue& commandQueue() { return m_queue; }

signals:
    // Emitted when the loop is about to wait: the frame brings the enabled
    // state of its buttons up to date here.
    void idle();

public:
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void onAboutToBlock();

    QString m_commandLine;
    QStringList m_notOpened;
    QPointer<QWidget> m_mainWindow;
    CommandQueue m_queue;
    // A queued command has been posted and not yet delivered.
    bool m_posted { false };
};

}
