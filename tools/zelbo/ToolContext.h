#pragma once

#include "document/DocumentContext.h"
#include "document/StyleTable.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "reading/Book.h"

#include <memory>
#include <optional>
#include <string>

namespace zelbo::cli {

// Where a subcommand reports the core's messages: standard error, each as
// "Error: " and the message.
class StderrReporter final : public ErrorReporter {
public:
    void showError(std::string_view message) override;
};

// Opens a book as the reader does, under its absolute path (which its saved
// state is kept under). On failure prints "Can't open file '%s'" unless the
// cause was already reported, so one failure shows one message, and gives
// nothing. The context must outlive the book.
std::unique_ptr<Book> openBookOrReport(const DocumentContext& context, const std::string& path);

// What one subcommand opens books with. Without a settings folder the
// settings are an empty store in memory, so nothing is read and nothing is
// kept; with one, the reader's settings database in that folder is used (and
// a problem with it is said on standard error).
class ToolContext {
public:
    // How the settings of a folder are used: kept (what the subcommand
    // changes is written back), or read into memory, so that a subcommand
    // that moves through a book leaves the reader's state as it was.
    enum class Keep { Written, ReadOnly };

    explicit ToolContext(const std::optional<std::string>& configDir = std::nullopt, Keep keep = Keep::Written);
    ToolContext(const ToolContext&) = delete;
    ToolContext& operator=(const ToolContext&) = delete;

    DocumentContext& context() { return m_context; }
    SettingsStore& settings() { return *m_settings; }
    StderrReporter& reporter() { return m_reporter; }
    StyleTable& styles() { return m_styles; }

private:
    std::unique_ptr<SettingsStore> m_settings;
    StderrReporter m_reporter;
    StyleTable m_styles;
    DocumentContext m_context;
};

}
