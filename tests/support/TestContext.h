#pragma once

// Contexts for tests, each over a settings store in memory and a reporter
// that keeps the messages. Each layer's tests take the one that layer needs;
// a test builds its own instead of touching anything process-wide.

#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "sources/SourceContext.h"
#include "tests/support/MemorySource.h"

#include <string>
#include <vector>

namespace zelbo::test {

class SourceTestContext {
public:
    explicit SourceTestContext(std::uint32_t blockSize = TestBlockSize)
        : context { settings, reporter, blockSize }
    {
    }
    SourceTestContext(const SourceTestContext&) = delete;
    SourceTestContext& operator=(const SourceTestContext&) = delete;

    const std::vector<std::string>& messages() const { return reporter.messages; }

    MemorySettingsStore settings;
    CollectingErrorReporter reporter;
    SourceContext context;
};

}
