#pragma once

#include "document/DocumentContext.h"
#include "document/StyleTable.h"
#include "tests/support/TestContext.h"

namespace zelbo::test {

// The built-in element styles (with the overrides of the store, if a test
// writes any and calls reloadStyles), no picture decoder.
class DocumentTestContext {
public:
    explicit DocumentTestContext(std::uint32_t blockSize = TestBlockSize)
        : context { { settings, reporter, blockSize }, styles, nullptr }
    {
        reloadStyles();
    }
    DocumentTestContext(const DocumentTestContext&) = delete;
    DocumentTestContext& operator=(const DocumentTestContext&) = delete;

    void reloadStyles() { loadStyleTable(styles, settings); }
    const std::vector<std::string>& messages() const { return reporter.messages; }

    MemorySettingsStore settings;
    CollectingErrorReporter reporter;
    StyleTable styles;
    DocumentContext context;
};

}
