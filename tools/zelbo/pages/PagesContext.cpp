/*
 * Wires a read-only tool context, Qt fonts, colours from the settings and a picture decoder into
 * one layout context; destruction flushes the fonts and detaches the backend.
 */
#include "tools/zelbo/pages/PagesContext.h"

namespace zelbo::cli {

PagesContext::PagesContext(const std::optional<std::string>& configDir)
    : m_tool(configDir, ToolContext::Keep::ReadOnly)
    , m_fonts(&m_backend)
    , m_context { m_tool.context(), m_fonts, m_colors }
{
    m_context.pictures = &m_pictures;
    m_colors.load(m_tool.settings());
}

PagesContext::~PagesContext()
{
    m_fonts.flushFonts();
    m_fonts.setBackend(nullptr);
}

}
