#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace zelbo::test {

std::optional<std::filesystem::path> corpusFile(std::string_view relative)
{
    std::filesystem::path folder = ZELBO_DEFAULT_CORPUS_DIR;
    if (const char* fromEnvironment = std::getenv("ZELBO_CORPUS_DIR"); fromEnvironment && *fromEnvironment)
        folder = fromEnvironment;
    auto path = folder / relative;
    std::error_code error;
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
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::filesystem::path builtProgram(std::string_view name)
{
    std::filesystem::path program = binaryDir() / name;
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
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool haveProgram(std::string_view name)
{
    return runCommand("command -v " + std::string(name) + " >/dev/null 2>&1").status == 0;
}

}
