#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Where user-facing error texts go: the reader shows them in a message box
// titled "Error"; the command-line tool prints them to stderr. The core never
// prints by itself.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void showError(std::string_view message) = 0;

    // The user's language's form of an English text or printf format of the
    // core (its id), looked up before any value fills it; the English itself
    // unless the reporter shows another language. A translation whose
    // conversions differ from the English is not used.
    virtual std::string localText(const char* english) const { return english; }

    // How many messages reportError has given this reporter.
    std::uint64_t reportedCount() const { return m_reported; }

private:
    friend void reportError(ErrorReporter& reporter, const char* format, ...);
    friend void reportCancelled(ErrorReporter& reporter);
    friend void reportMessage(ErrorReporter& reporter, const Message& message);
    std::uint64_t m_reported { 0 };
};

// Formats at most 2048 characters (UTF-16 units of the result) with printf
// rules and hands them to `reporter`.
void reportError(ErrorReporter& reporter, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Hands `message` to `reporter` in the reporter's language, at most 2048
// UTF-16 units as reportError does.
void reportMessage(ErrorReporter& reporter, const Message& message);

// `english` in the reporter's language, or `english` itself when its
// translation's conversions differ.
std::string localFormat(const ErrorReporter& reporter, const char* english);

// Counts as a message given, without showing one: for a failure the user
// asked for (a load they cancelled), after which nothing needs saying and no
// caller should report the failure in general terms.
void reportCancelled(ErrorReporter& reporter);

// A reporter that drops every message: for a program that has nowhere to
// show them.
class SilentErrorReporter final : public ErrorReporter {
public:
    void showError(std::string_view) override { }
};

// Tells whether reportError gave a reporter a message since the watch was
// made. A caller about to report a failure in general terms ("Can't open file
// '%s'") checks it first: when the step that failed already told the user why
// (an unsupported Palm database), that message is the only one.
class ErrorWatch {
public:
    explicit ErrorWatch(const ErrorReporter& reporter)
        : m_reporter(reporter)
        , m_start(reporter.reportedCount())
    {
    }
    bool reported() const { return m_reporter.reportedCount() != m_start; }

private:
    const ErrorReporter& m_reporter;
    std::uint64_t m_start;
};

// A reporter that keeps every message, for tests and for callers that want to
// show the messages themselves.
class CollectingErrorReporter final : public ErrorReporter {
public:
    void showError(std::string_view message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

}
