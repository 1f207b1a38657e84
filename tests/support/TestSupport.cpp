/*
 * Implements the test helpers: locating corpus books, source files, test data and built programs;
 * reading and writing whole files; temporary folders; running shell commands; and building ZIP
 * archives in memory with zlib. The corpus helpers build on one another: corpusFile checks that a
 * file exists, corpusBookPath names it as the reader does, and corpusBooksHere filters a list
 * through it. zipOf writes each member's local header and data, then the central directory and its
 * end record.
 */
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace zelbo::test {

std::optional<std::filesystem::path> corpusFile(std::string_view relative)
{
    // The built-in corpus folder, replaced by ZELBO_CORPUS_DIR when that is set and not empty.
    std::filesystem::path folder = ZELBO_DEFAULT_CORPUS_DIR;
    if (const char* fromEnvironment = std::getenv("ZELBO_CORPUS_DIR"); fromEnvironment && *fromEnvironment)
        folder = fromEnvironment;
    auto path = folder / relative;
    std::error_code error;
    // The error_code overload makes a missing or unreadable path a plain absence instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

std::optional<std::string> corpusBookPath(std::string_view relative)
{
    auto path = corpusFile(relative);
    if (!path)
        return std::nullopt;
    std::string name = std::filesystem::absolute(*path).string();
    constexpr std::string_view Archive = ".zip";
    // Only archives under zip/ get a member name; a .zip elsewhere is named as the archive alone.
    if (relative.starts_with("zip/") && relative.ends_with(Archive)) {
        const std::string file = path->filename().string();
        name += "\\" + file.substr(0, file.size() - Archive.size());
    }
    return name;
}

std::vector<CorpusBook> corpusBooksHere(std::span<const char* const> relatives)
{
    std::vector<CorpusBook> books;
    for (const char* relative : relatives) {
        if (std::optional<std::string> name = corpusBookPath(relative))
            books.push_back(CorpusBook { relative, std::move(*name) });
    }
    return books;
}

std::filesystem::path sourceFile(std::string_view relative)
{
    return std::filesystem::path(ZELBO_SOURCE_DIR) / relative;
}

std::filesystem::path testDataFile(std::string_view relative)
{
    return std::filesystem::path(ZELBO_TEST_DATA_DIR) / relative;
}

std::filesystem::path binaryDir()
{
    if (const char* fromEnvironment = std::getenv("ZELBO_BIN_DIR"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    // Without the variable, the folder of the running test program, read from /proc/self/exe.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::filesystem::path builtProgram(std::string_view name)
{
    std::filesystem::path program = binaryDir() / name;
    // The failure is not fatal: the path is still returned, and the command that uses it fails on
    // its own.
    if (!std::filesystem::exists(program))
        ADD_FAILURE() << program << " has not been built";
    return program;
}

std::vector<unsigned char> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TemporaryFolder::TemporaryFolder()
{
    std::random_device random;
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() / ("zelbo-test-" + std::to_string(random()));
        // create_directory returns false when the name is taken, so another random name is tried.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If popen fails, the result keeps status -1 and no output.
    if (!pipe)
        return result;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = ::pclose(pipe);
    // A command ended by a signal reports -1, like one never started.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool haveProgram(std::string_view name)
{
    return runCommand("command -v " + std::string(name) + " >/dev/null 2>&1").status == 0;
}


namespace {

// `bytes` little-endian bytes of `value`, zeros past its fourth byte.
void putLittle(std::string& out, std::uint32_t value, int bytes)
{
    // Bytes past the fourth are zeros, so putLittle(out, 0, 10) writes ten zero bytes.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 4 ? value >> (8 * i) : 0);
}

std::string rawDeflate(const std::string& data)
{
    z_stream stream {};
    // Negative window bits give raw deflate data with no zlib header or trailer, which is what a
    // ZIP member holds.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the largest output this input can produce, so one Z_FINISH call finishes the
    // stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string out, central;
    for (const auto& [name, data] : members) {
        const bool stored = name == "mimetype";
        const std::string bytes = stored ? data : rawDeflate(data);
        // The CRC is of the uncompressed bytes, whichever way the member is stored.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // The local header's offset, taken before it is written, goes into the central entry.
        const auto offset = static_cast<std::uint32_t>(out.size());
        auto header = [&](std::string& to, bool local) {
            putLittle(to, local ? 0x04034B50 : 0x02014B50, 4);
            if (!local)
                putLittle(to, 0x0314, 2); // made on Unix: names in UTF-8
            putLittle(to, 20, 2);
            putLittle(to, 0, 2);
            putLittle(to, stored ? 0 : 8, 2);
            putLittle(to, 0, 4);
            putLittle(to, crc, 4);
            putLittle(to, static_cast<std::uint32_t>(bytes.size()), 4);
            putLittle(to, static_cast<std::uint32_t>(data.size()), 4);
            putLittle(to, static_cast<std::uint32_t>(name.size()), 2);
            putLittle(to, 0, 2);
            if (!local) {
                // Comment length, disk number, internal and external attributes, all zero.
                putLittle(to, 0, 2 + 2 + 2 + 4);
                putLittle(to, offset, 4);
            }
            to += name;
        };
        header(out, true);
        out += bytes;
        header(central, false);
    }
    // End of central directory: disk numbers, entry counts on this disk and in all, directory size
    // and offset, and no comment.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    putLittle(out, 0x06054B50, 4);
    putLittle(out, 0, 4);
    putLittle(out, static_cast<std::uint32_t>(members.size()), 2);
    putLittle(out, static_cast<std::uint32_t>(members.size()), 2);
    putLittle(out, static_cast<std::uint32_t>(central.size()), 4);
    putLittle(out, centralOffset, 4);
    putLittle(out, 0, 2);
    return out;
}

}
