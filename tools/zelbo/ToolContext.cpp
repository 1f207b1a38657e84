/*
 * Builds the settings, reporter and style table that a subcommand opens books with, and opens
 * books so that each failure gives one message. Settings come from an empty memory store, the
 * reader's SQLite database in a folder, or a memory copy of chosen sections of that database.
 */
#include "tools/zelbo/ToolContext.h"

#include "platform/SqliteSettingsStore.h"
#include "sources/ArchivePath.h"
#include "sources/DataSource.h"
#include "tools/zelbo/Command.h"

#include <filesystem>
#include <iostream>

namespace zelbo::cli {

namespace {

// Copies a section's values, then each subsection in turn, named by joining with a backslash; a
// missing section is skipped.
void copySection(const SettingsStore& from, SettingsStore& to, const std::string& section)
{
    if (!from.sectionExists(section))
        return;
    to.createSection(section);
    for (const SettingsValue& value : from.values(section))
        to.writeValue(section, value);
    for (const std::string& child : from.subsections(section))
        copySection(from, to, section + '\\' + child);
}

std::unique_ptr<SettingsStore> openSettings(const std::optional<std::string>& configDir, ToolContext::Keep keep)
{
    if (!configDir)
        return std::make_unique<MemorySettingsStore>();
    auto store = std::make_unique<SqliteSettingsStore>(
        std::filesystem::path(*configDir) / "settings.sqlite", settingsRootFor(ReaderExecutableName));
    // Read-only use copies only the parameter, bookmark, colour, style and key sections into
    // memory, so what the subcommand changes stays there.
    if (keep == ToolContext::Keep::ReadOnly) {
        auto copy = std::make_unique<MemorySettingsStore>();
        for (std::string_view section : { settings::section::Parameters, settings::section::Bookmarks,
                 settings::section::Colors, settings::section::Styles, settings::section::Keys })
            copySection(*store, *copy, std::string(section));
        return copy;
    }
    if (!store->isPersistent())
        std::cerr << "zelbo: the settings in " << *configDir << " are not kept: " << store->problem() << '\n';
    return store;
}

}

std::unique_ptr<Book> openBookOrReport(const DocumentContext& context, const std::string& path)
{
    // The watch tells whether the core already reported this failure, so the generic message
    // appears only when it did not.
    ErrorWatch watch(context.reporter);
    auto book = Book::open(context, absoluteBookPath(path));
    if (!book && !watch.reported())
        failure("Can't open file '" + path + "'");
    return book;
}

void StderrReporter::showError(std::string_view message)
{
    std::cerr << "Error: " << message << '\n';
}

// m_context reads the store and its block size, so m_settings must be declared before m_context,
// as it is.
ToolContext::ToolContext(const std::optional<std::string>& configDir, Keep keep)
    : m_settings(openSettings(configDir, keep))
    , m_context { { *m_settings, m_reporter, blockSizeSetting(*m_settings) }, m_styles, nullptr }
{
    loadStyleTable(m_styles, *m_settings);
}

}
