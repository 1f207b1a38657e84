#pragma once

#include "platform/Message.h"

#include <stdexcept>
#include <string>

namespace zelbo {

// Thrown out of a load that stops before its end on purpose: the user pressed
// Cancel in the load progress window, or the book needs more than the reader
// allows itself (more characters in a body than positions can count, an
// index past its memory budget). It travels like a read error to the one
// place that catches the failures of a load, which tells the user the reason
// of a book too large and nothing for a cancelled load.
class LoadStopped : public std::runtime_error {
public:
    enum class Reason { Cancelled, TooLarge };

    static LoadStopped cancelled() { return LoadStopped(Reason::Cancelled, { "Load cancelled", {} }); }
    // `message` is what the user is told.
    static LoadStopped tooLarge(Message message) { return LoadStopped(Reason::TooLarge, std::move(message)); }

    Reason reason() const { return m_reason; }
    const Message& message() const { return m_message; }

private:
    LoadStopped(Reason reason, Message message)
        : std::runtime_error(message.text())
        , m_reason(reason)
        , m_message(std::move(message))
    {
    }

    Reason m_reason;
    Message m_message;
};

}
