#include "tools/zelbo/ToolContext.h"

#include "platform/SqliteSettingsStore.h"
#include "sources/ArchivePath.h"
#include "sources/DataSource.h"
#include "tools/zelbo/Command.h"

#include <filesystem>
#include <iostream>

namespace zelbo::cli {

namespace {

std::unique_ptr<SettingsStore> openSettings(const std::optional<std::string>& configDir)
{
    if (!configDir)
        return std::make_unique<MemorySettingsStore>();
    auto store = std::make_unique<SqliteSettingsStore>(
        std::filesystem::path(*configDir) / "settings.sqlite", settingsRootFor(ReaderExecutableName));
    if (!store->isPersistent())
        std::cerr << "zelbo: the settings in " << *configDir << " are not kept: " << store->problem() << '\n';
    return store;
}

}

std::unique_ptr<Book> openBookOrReport(const DocumentContext& context, const std::string& path)
{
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

ToolContext::ToolContext(const std::optional<std::string>& configDir)
    : m_settings(openSettings(configDir))
    , m_context { { *m_settings, m_reporter, blockSizeSetting(*m_settings) }, m_styles, nullptr }
{
    loadStyleTable(m_styles, *m_settings);
}

}
