#pragma once

// The context benchmarks open books in: settings in memory (the defaults),
// messages dropped, the built-in element styles, a font cache whose backend
// the benchmark sets, and the default colours.

#include "document/StyleTable.h"
#include "layout/ColorTable.h"
#include "layout/FontCache.h"
#include "layout/LayoutContext.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "sources/DataSource.h"

namespace zelbo::bench {

struct BenchContext {
    BenchContext()
        : context { { { settings, reporter, blockSizeSetting(settings) }, styles, nullptr }, fonts, colors }
    {
        loadStyleTable(styles, settings);
    }
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    MemorySettingsStore settings;
    SilentErrorReporter reporter;
    StyleTable styles;
    FontCache fonts;
    ColorTable colors;
    LayoutContext context;
};

}

namespace zelbo::bench {

// One context for the whole benchmark program, made on first use.
inline BenchContext& benchContext()
{
    static BenchContext context;
    return context;
}

}
