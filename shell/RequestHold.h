#pragma once

#include <QEvent>
#include <QObject>

#include <memory>
#include <vector>

namespace zelbo {

// Keeps the open book from being replaced under whatever still uses it. A
// book handed over by another start waits while a dialog is open, while a
// command of the frame runs (its dialog may hold the book: the Contents
// tree's items, the bookmark about to be added, the File format choice) and
// while a load runs; commands wait while a load runs, as they could replace
// the very book being loaded. Once nothing holds them any more, the waiting
// requests are posted to the receiver again, in the order they came.
class RequestHold {
public:
    explicit RequestHold(QObject& receiver)
        : m_receiver(receiver)
    {
    }

    // Whether `event` (a CommandEvent or an OpenRequestEvent) must wait now;
    // when it must, the hold keeps a copy of it.
    bool holds(const QEvent& event);
    // Posts the requests nothing holds any more. Called when a load ends,
    // when a command ends, and whenever the event loop is about to wait.
    void release();

    // A command or an open request running: open requests wait while one
    // lives, and are released when the last one ends.
    class Busy {
    public:
        explicit Busy(RequestHold& hold)
            : m_hold(hold)
        {
            ++m_hold.m_busy;
        }
        ~Busy()
        {
            if (--m_hold.m_busy == 0)
                m_hold.release();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        RequestHold& m_hold;
    };

    // Requests waiting now.
    std::size_t waiting() const { return m_held.size(); }
    // Whether a book handed over is among them.
    bool holdsBook() const;

private:
    static bool loadRunning();
    bool opensHeld() const;

    QObject& m_receiver;
    int m_busy { 0 };
    std::vector<std::unique_ptr<QEvent>> m_held;
};

}
