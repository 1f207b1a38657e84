#include "shell/ApplicationContext.h"

#include "sources/DataSource.h"

namespace zelbo {

ApplicationContext::ApplicationContext(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ErrorReporter> reporter)
    : m_settings(std::move(settings))
    , m_reporter(std::move(reporter))
    , m_fonts(&m_fontBackend)
    , m_context { { { { *m_settings, *m_reporter, blockSizeSetting(*m_settings) }, m_styles, &m_pictures }, m_fonts,
                      m_colors },
        m_keys }
{
    // The start-up command loads the element styles again and the reading
    // view the colours; a table is there from the start all the same, and
    // the keys are needed from the first key press.
    loadStyleTable(m_styles, *m_settings);
    m_keys.load(*m_settings);
}

ApplicationContext::~ApplicationContext()
{
    m_fonts.flushFonts();
    m_fonts.setBackend(nullptr);
}

}
