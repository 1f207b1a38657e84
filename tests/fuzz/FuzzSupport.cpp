#include "tests/fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace zelbo::fuzz {

MemoryFile::MemoryFile(std::string_view bytes)
    : m_descriptor(memfd_create("zelbo-fuzz", MFD_CLOEXEC))
{
    if (m_descriptor < 0)
        throw std::runtime_error("memfd_create failed");
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(m_descriptor, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            ::close(m_descriptor);
            throw std::runtime_error("writing a memory file failed");
        }
        written += static_cast<std::size_t>(n);
    }
    m_path = "/proc/self/fd/" + std::to_string(m_descriptor);
}

MemoryFile::~MemoryFile()
{
    ::close(m_descriptor);
}

std::unique_ptr<File> MemoryFile::open() const
{
    FileOpenError error = FileOpenError::None;
    return File::open(m_path, error);
}

ScratchFolder::ScratchFolder()
    : m_path(std::filesystem::temp_directory_path() / ("zelbo-fuzz-" + std::to_string(::getpid())))
{
    std::error_code ignored;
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
    if (bytes.size() < 2 || bytes[0] == 0)
        return nullptr;
    auto picture = std::make_shared<Picture>();
    picture->width = 1;
    picture->height = 1;
    picture->pixels.assign(1, bytes[1]);
    return picture;
}

}
