#pragma once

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
// rules and hands them to `reporter`.
void reportError(ErrorReporter& reporter, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A reporter that drops every message: for a program that has nowhere to
// show them.
class SilentErrorReporter final : public ErrorReporter {
public:
    void showError(std::string_view) override { }
};

// A reporter that keeps every message, for tests and for callers that want to
// show the messages themselves.
class CollectingErrorReporter final : public ErrorReporter {
public:
    void showError(std::string_view message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

}
