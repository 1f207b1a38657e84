#pragma once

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

    static LoadStopped cancelled() { return LoadStopped(Reason::Cancelled, "Load cancelled"); }
    // `message` is what the user is told.
    static LoadStopped tooLarge(const std::string& message) { return LoadStopped(Reason::TooLarge, message); }

    Reason reason() const { return m_reason; }

private:
    LoadStopped(Reason reason, const std::string& message)
        : std::runtime_error(message)
        , m_reason(reason)
    {
    }

    Reason m_reason;
};

}
