#pragma once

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
};

// Formats at most 2048 characters (UTF-16 units of the result) with printf
// rules and hands them to the installed reporter. Without one installed the
// message is dropped.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tells whether reportError was called since the watch was made. A caller
// about to report a failure in general terms ("Can't open file '%s'") checks
// it first: when the step that failed already told the user why (an
// unsupported Palm database), that message is the only one.
class ErrorWatch {
public:
    ErrorWatch();
    bool reported() const;

private:
    std::uint64_t m_start;
};

// Installs the process-wide reporter (none to uninstall) and returns the
// previous one, so tests can capture messages and restore.
std::unique_ptr<ErrorReporter> installErrorReporter(std::unique_ptr<ErrorReporter> reporter);

// A reporter that keeps every message, for tests and for callers that want to
// show the messages themselves.
class CollectingErrorReporter final : public ErrorReporter {
public:
    void showError(std::string_view message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

}
