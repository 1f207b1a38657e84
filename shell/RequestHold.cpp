/*
 * Decides which command and open-request events must wait, and posts them again later. holds()
 * queues a copy of each event it defers, and release() posts to the receiver the ones no longer
 * held, keeping the held open requests in the order they came. Commands wait only while a load
 * runs. Open requests also wait while a Busy lives or any modal window is up.
 */
#include "shell/RequestHold.h"

#include "shell/LoadProgressWindow.h"
#include "shell/ReaderApp.h"
#include "shell/VEZEvodi.h"

#include <QApplication>

namespace zelbo {

bool RequestHold::loadRunning()
{
    return LoadProgressWindow::running() > 0;
}

bool RequestHold::opensHeld() const
{
    // A modal window covers the dialogs no command opened: a message box, or
    // the progress window of a load.
    return m_busy > 0 || loadRunning() || QApplication::activeModalWidget() != nullptr;
}

bool RequestHold::holds(const QEvent& event)
{
    if (event.type() == CommandEvent::EventType) {
        if (!loadRunning())
            return false;
        // A new event with the same id is queued, because the event passed in is only borrowed and
        // cannot be kept.
        m_held.push_back(std::make_unique<CommandEvent>(static_cast<const CommandEvent&>(event).id()));
        return true;
    }
    if (event.type() == OpenRequestEvent::EventType) {
        if (!opensHeld())
            return false;
        const auto& open = static_cast<const OpenRequestEvent&>(event);
        m_held.push_back(std::make_unique<OpenRequestEvent>(open.path(), open.notOpened()));
        return true;
    }
    return false;
}

bool RequestHold::holdsBook() const
{
    for (const auto& request : m_held) {
        if (request->type() == OpenRequestEvent::EventType && static_cast<const OpenRequestEvent&>(*request).path())
            return true;
    }
    return false;
}

void RequestHold::release()
{
    // Nothing is posted while a load runs, since every queued request would only be held again.
    if (m_held.empty() || loadRunning())
        return;
    // Open requests still held stay, in order; posting them would only bring
    // them back.
    const bool opens = opensHeld();
    std::vector<std::unique_ptr<QEvent>> kept;
    for (auto& request : m_held) {
        if (opens && request->type() == OpenRequestEvent::EventType)
            kept.push_back(std::move(request));
        else
            QCoreApplication::postEvent(&m_receiver, request.release());
    }
    m_held = std::move(kept);
}

}
