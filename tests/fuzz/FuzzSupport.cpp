/*
 * Helpers shared by the fuzz targets: they check a loaded document against its own paragraph
 * index, expose input bytes as files the readers can open, split one input into several, and build
 * the context a load needs. readBack walks each body and hands every paragraph it reads to
 * checkParagraph, which aborts on the first disagreement. builtInStyles loads the style table on
 * its first call, and every FuzzContext then shares that table.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "document/Document.h"
#include "document/Paragraph.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zelbo::fuzz {

namespace {

// The paragraphs read back from the start of a body, by their characters;
// the last ones are read too. Reading a paragraph decodes its bytes again, so
// reading them all would cost another load, and the first ones meet every
// rule a later one does.
constexpr std::int32_t ReadBackCharacters = 4096;
constexpr std::int32_t ReadBackTail = 2;

}

void checkParagraph(Document& document, const Paragraph& paragraph, std::int32_t body, std::int32_t index)
{
    // The clamp keeps a negative length from becoming a huge size_t here. A negative length is
    // still caught by the check below.
    const auto shown = static_cast<std::size_t>(std::max(paragraph.length, 0));
    if (paragraph.text.size() < shown || paragraph.attributes.size() < shown)
        std::abort();
    const std::int32_t length = document.paragraphLength(body, index);
    const std::int32_t start = document.paragraphStart(body, index);
    // Each paragraph must end where the next one starts. For example, start 10 and length 5
    // require index + 1 to start at 15. For the last index, paragraphStart(count) must therefore
    // give the body's end.
    if (paragraph.length != length || length < 0 || document.paragraphStart(body, index + 1) != start + length)
        std::abort();
    // An empty paragraph owns no offset, because its start is also the next paragraph's start. So
    // the lookup is checked only when the paragraph has characters.
    if (length > 0 && document.paragraphAt(body, start) != index)
        std::abort();
}

void readBack(Document& document)
{
    Paragraph paragraph;
    for (std::int32_t body = 0; body < document.bodyCount(); ++body) {
        document.bodyName(body);
        const std::int32_t count = document.paragraphCount(body);
        // Indexes just outside the body are asked for too, and their results are ignored.
        document.getParagraph(paragraph, body, -1);
        document.getParagraph(paragraph, body, count);
        std::int32_t read = 0;
        for (std::int32_t index = 0; index < count; ++index) {
            // With 100 paragraphs of 1000 characters, indexes 0 to 4 are read, bringing the total
            // to 5000. At index 5 the loop jumps to 98, so 98 and 99 are read. Bodies of two or
            // fewer paragraphs never jump.
            if (read >= ReadBackCharacters && index < count - ReadBackTail)
                index = count - ReadBackTail;
            document.getParagraph(paragraph, body, index);
            checkParagraph(document, paragraph, body, index);
            read += paragraph.length;
        }
        const std::int32_t length = document.bodyLength(body);
        // These offsets fall before, at, inside and past the body. For an empty body they reduce
        // to -1, 0 and 1.
        for (std::int32_t offset : { -1, 0, length / 3, length / 2, length - 1, length, length + 1 })
            document.paragraphAt(body, offset);
    }
}

MemoryFile::MemoryFile(std::string_view bytes)
    : m_descriptor(memfd_create("zelbo-fuzz", MFD_CLOEXEC))
{
    if (m_descriptor < 0)
        throw std::runtime_error("memfd_create failed");
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(m_descriptor, bytes.data() + written, bytes.size() - written);
        // A failed or zero-byte write would loop forever, so both end the constructor. The
        // descriptor is closed here because a throwing constructor never runs the destructor.
        if (n <= 0) {
            ::close(m_descriptor);
            throw std::runtime_error("writing a memory file failed");
        }
        written += static_cast<std::size_t>(n);
    }
    // The path reopens the same memory file, and it stays valid only while m_descriptor is open.
    m_path = "/proc/self/fd/" + std::to_string(m_descriptor);
}

MemoryFile::~MemoryFile()
{
    ::close(m_descriptor);
}

std::unique_ptr<File> MemoryFile::open() const
{
    // The reason for a failure is dropped; callers see only the null result.
    FileOpenError error = FileOpenError::None;
    return File::open(m_path, error);
}

ScratchFolder::ScratchFolder()
    : m_path(std::filesystem::temp_directory_path() / ("zelbo-fuzz-" + std::to_string(::getpid())))
{
    std::error_code ignored;
    // This clears anything left under the same name by an earlier process with this pid.
    // create_directories, given no error_code, throws if it fails.
    std::filesystem::remove_all(m_path, ignored);
    std::filesystem::create_directories(m_path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string_view> splitInput(std::string_view input, std::size_t count)
{
    constexpr std::string_view Cut = "\n--8<--\n";
    std::vector<std::string_view> pieces;
    // Cutting stops once count - 1 pieces are taken, so the last piece keeps the remaining cuts.
    // With count 2, "a<cut>b<cut>c" gives "a" and "b<cut>c". With count 0, resize leaves no
    // pieces.
    while (pieces.size() + 1 < count) {
        std::size_t at = input.find(Cut);
        if (at == std::string_view::npos)
            break;
        pieces.push_back(input.substr(0, at));
        input.remove_prefix(at + Cut.size());
    }
    pieces.push_back(input);
    pieces.resize(count);
    return pieces;
}

StyleTable& builtInStyles()
{
    static StyleTable styles;
    // The comma expression loads the table once, during the static's initialisation, before the
    // first return.
    static const bool loaded = (loadStyleTable(styles, MemorySettingsStore()), true);
    static_cast<void>(loaded);
    return styles;
}

FuzzContext::FuzzContext()
    : context { { settings, reporter, FuzzBlockSize }, builtInStyles(), nullptr }
{
}

std::shared_ptr<const Picture> TinyPictureDecoder::decode(
    const std::vector<unsigned char>& bytes, std::string_view, std::int32_t, std::int32_t, std::int32_t)
{
    // The other parameters are ignored. The single pixel's value is the second byte.
    if (bytes.size() < 2 || bytes[0] == 0)
        return nullptr;
    auto picture = std::make_shared<Picture>();
    picture->width = 1;
    picture->height = 1;
    picture->pixels.assign(1, bytes[1]);
    return picture;
}

}
