#pragma once

// What the fuzz targets share: their inputs as files the readers can open,
// and the contexts a load needs. Nothing here links GoogleTest, so the same
// code runs under libFuzzer and under the replay test.

#include "document/DocumentContext.h"
#include "document/Picture.h"
#include "document/StyleTable.h"
#include "platform/ErrorReporter.h"
#include "platform/File.h"
#include "platform/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {
class Document;
struct Paragraph;
}

namespace zelbo::fuzz {

// The block size of every source made from an input: the smallest, so that
// even a small input crosses block boundaries.
inline constexpr std::uint32_t FuzzBlockSize = 8192;

// The bytes as an open regular file without a name on disk (a memory file
// read through its /proc path). The path stays valid while the file is open.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return m_path; }
    // A new reader of the bytes; null only when the system refuses one.
    std::unique_ptr<File> open() const;

private:
    int m_descriptor;
    std::string m_path;
};

// A folder of this process for the files of one input that readers take by
// name; removed with its files when destroyed.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);

// The input cut into pieces at every "\n--8<--\n", at most `count` of them
// (the last takes the rest); missing pieces are empty.
std::vector<std::string_view> splitInput(std::string_view input, std::size_t count);

// The built-in element styles, read once for the whole process: every input
// is loaded with the same table, which loading only reads.
StyleTable& builtInStyles();

// A context over a settings store in memory (empty for each input), the
// built-in element styles and no picture decoder; messages are dropped.
class FuzzContext {
public:
    FuzzContext();
    FuzzContext(const FuzzContext&) = delete;
    FuzzContext& operator=(const FuzzContext&) = delete;

    MemorySettingsStore settings;
    SilentErrorReporter reporter;
    DocumentContext context;
};

// A decoder that takes every picture for a 1x1 bitmap once its bytes are
// read, so that the cache, the fitting and the painting run as with a real
// one; bytes that start with 0 do not decode.
class TinyPictureDecoder final : public PictureDecoder {
public:
    std::shared_ptr<const Picture> decode(const std::vector<unsigned char>& bytes, std::string_view contentType,
        std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t orientation) override;
};

// A paragraph as layout and navigation take it: its text and attributes
// hold its characters, it is as long as the index says (positions, finds
// and page ends count by the index), and the index numbers the body's
// characters without gaps or overlaps. A document that breaks this has the
// view read past its arrays or place it on characters that are not there:
// aborts.
void checkParagraph(Document& document, const Paragraph& paragraph, std::int32_t body, std::int32_t index);
// The paragraphs of every body that the view reads first (the opening ones)
// and at the end (the last page), each checked, with the answers about
// lengths and offsets layout and navigation rely on.
void readBack(Document& document);

inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

}
