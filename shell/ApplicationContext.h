#pragma once

#include "view/KeyMap.h"
#include "view/ReaderContext.h"

#include "document/StyleTable.h"
#include "layout/ColorTable.h"
#include "layout/FontCache.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/QtFontBackend.h"
#include "qt/QtPictureDecoder.h"
#include "reading/IndexCache.h"

#include <memory>

namespace zelbo {

// The objects the reader's context refers to, owned in one place: main builds
// one over the settings store and reporter it chose, and every window and
// dialog gets the context by reference. Tests build their own over a store in
// memory. Needs the application object to exist first (fonts) and to outlive
// it.
class ApplicationContext {
public:
    ApplicationContext(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ErrorReporter> reporter);
    // Fonts go before the application that made them.
    ~ApplicationContext();
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;

    ReaderContext& context() { return m_context; }
    SettingsStore& settings() { return *m_settings; }
    ErrorReporter& reporter() { return *m_reporter; }
    // The reader's index cache; a context starts without one.
    void setIndexCache(std::unique_ptr<IndexCache> cache)
    {
        m_indexCache = std::move(cache);
        m_context.indexCache = m_indexCache.get();
    }

private:
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ErrorReporter> m_reporter;
    StyleTable m_styles;
    QtPictureDecoder m_pictures;
    QtFontBackend m_fontBackend;
    FontCache m_fonts;
    ColorTable m_colors;
    KeyMap m_keys;
    std::unique_ptr<IndexCache> m_indexCache;
    ReaderContext m_context;
};

}
