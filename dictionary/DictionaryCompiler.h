#pragma once

#include "dictionary/DicqWriter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// The dictionary compiler behind `zelbo dict build`: reads dictd, StarDict or
// tab-separated dictionaries and writes one DICq file.
enum class DictionarySourceFormat { Dictd, StarDict, TabText };

// "dictd", "stardict" or "tab".
std::optional<DictionarySourceFormat> dictionarySourceFormatNamed(std::string_view name);

struct CompileOptions {
    DictionarySourceFormat from { DictionarySourceFormat::Dictd };
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path output;
    // The headwords' language ("en", "ru"); without one, what the source
    // says, else English.
    std::optional<std::string> localeTag;
    // Of the articles written: UTF-8, or a code page of the table that can
    // hold every character of them.
    std::uint32_t codePage { 65001 };
    // Of the source text: UTF-8 (checked), or a code page of the table.
    std::uint32_t inputCodePage { 65001 };
    std::size_t blockTarget { DicqWriter::DefaultBlockTarget };
};

struct CompileSummary {
    std::uint64_t inputBytes { 0 };
    std::uint64_t headwordsRead { 0 };
    std::uint64_t entriesWritten { 0 };
    // Headwords whose key equals an earlier one's: their articles joined it.
    std::uint64_t merged { 0 };
    // Headwords that are empty or whose sort key holds a 0 byte.
    std::uint64_t skipped { 0 };
    std::uint32_t blocks { 0 };
    std::uint32_t storedBlocks { 0 };
    std::uint64_t fileSize { 0 };
    std::uint32_t locale { 0 };
    std::uint32_t codePage { 0 };
};

// Where a long build stands, for a progress bar.
class CompileProgress {
public:
    virtual ~CompileProgress() = default;
    // The sources have been read: this many bytes of files.
    virtual void sourcesRead(std::uint64_t inputBytes) = 0;
    // `done` of `total` steps of a phase ("keys", then "blocks").
    virtual void advanced(std::string_view phase, std::uint64_t done, std::uint64_t total) = 0;
};

// Builds the DICq file. On bad input, or when the file cannot be written,
// answers false with `error` naming the file and line, and leaves no output
// file (an existing one stays as it was).
bool compileDictionary(const CompileOptions& options, CompileSummary& summary, std::string& error,
    CompileProgress* progress);

// A headword as the dictionary keys and shows it: blanks at the ends dropped,
// runs of blanks inside made one space.
std::string normalizedHeadword(std::string_view headword);

// An article as the compiler writes it, UTF-8: lines ended by '\n' only,
// without trailing blanks, without empty lines at either end, and starting
// with the headword's line. A first line that begins with the headword
// (compared as sort keys, so case aside) followed by its end or a space is
// that line; a single space there becomes two, so that only the headword
// shows bold. Any other article gets the headword as a line of its own first.
std::string normalizedArticle(std::string_view headword, std::string_view headwordKey, std::string_view article,
    std::uint32_t locale);

}
