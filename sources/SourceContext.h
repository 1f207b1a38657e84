#pragma once

#include <cstdint>

namespace zelbo {

class ErrorReporter;
class SettingsStore;

// What opening and reading a book's bytes needs from the program that runs
// it: the settings (the code page of archive names), where errors go, and the
// block size every new source and stream reads in. Each program's main builds
// the whole context once (the layers above extend this one) and hands it down
// by reference; nothing below reaches for a process-wide instance.
struct SourceContext {
    SettingsStore& settings;
    ErrorReporter& reporter;
    // "FileBufSize": a power of two within 8192..1048576. A source keeps the
    // size it was made with, so a later change reaches only new books.
    std::uint32_t blockSize;
};

}
