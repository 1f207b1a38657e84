#pragma once

#include "tools/zelbo/ToolContext.h"

#include "layout/ColorTable.h"
#include "layout/FontCache.h"
#include "layout/LayoutContext.h"
#include "qt/QtFontBackend.h"
#include "qt/QtPictureDecoder.h"

#include <optional>
#include <string>

namespace zelbo::cli {

// What the page subcommands lay books out and paint them with: the settings
// and styles of a tool context, the real fonts, the colours of the settings
// and the picture decoder, as the reader sets them up. Needs the offscreen
// application to exist first and to outlive it.
class PagesContext {
public:
    // With a settings folder, the reader's settings and book states there,
    // read into memory: nothing the subcommand does is kept.
    explicit PagesContext(const std::optional<std::string>& configDir = std::nullopt);
    // Fonts go before the application that made them.
    ~PagesContext();
    PagesContext(const PagesContext&) = delete;
    PagesContext& operator=(const PagesContext&) = delete;

    LayoutContext& context() { return m_context; }
    SettingsStore& settings() { return m_tool.settings(); }

private:
    ToolContext m_tool;
    QtFontBackend m_backend;
    FontCache m_fonts;
    ColorTable m_colors;
    QtPictureDecoder m_pictures;
    LayoutContext m_context;
};

}
