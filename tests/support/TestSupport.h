#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zelbo::test {

// A book of the shared corpus, by its path under the corpus folder
// ("txt/ru/gogol_viy.cp866.crlf.txt"); nothing when the corpus or the file is
// absent. The folder is $ZELBO_CORPUS_DIR, else ../shared/corpus next to the
// source tree.
std::optional<std::filesystem::path> corpusFile(std::string_view relative);
// A corpus book as the reader names it: the absolute path of the file, and
// for an archive of zip/ ("zip/name.fb2.zip") its member of the same name
// ("/.../zip/name.fb2.zip\name.fb2"); nothing when it is absent.
std::optional<std::string> corpusBookPath(std::string_view relative);
// Those of the corpus books named in `relatives` that are here, each with
// the name corpusBookPath gives it, in the order given.
struct CorpusBook {
    std::string relative;
    std::string name;
};
std::vector<CorpusBook> corpusBooksHere(std::span<const char* const> relatives);

// A file of the source tree, by its path from the top ("tests/document/x.py").
std::filesystem::path sourceFile(std::string_view relative);

// A file under tests/data/.
std::filesystem::path testDataFile(std::string_view relative);

// The folder the programs were built into ($ZELBO_BIN_DIR under ctest).
std::filesystem::path binaryDir();
// A program the build made, by name ("zelbo"). Every suite that runs one
// depends on it in the build, so a missing one fails the calling test.
std::filesystem::path builtProgram(std::string_view name);

std::vector<unsigned char> readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, std::string_view bytes);
// A ZIP archive of the members (name, bytes), in order, deflated unless the
// name is "mimetype" (which an EPUB stores as it is); names in UTF-8.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members);

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Runs a shell command, giving its exit status and standard output.
struct CommandResult {
    int status { -1 };
    std::string output;
};
CommandResult runCommand(const std::string& command);

// Whether a program is on the PATH (tests that need zip, iconv... skip without).
bool haveProgram(std::string_view name);

}

// Skips the test cleanly when a corpus book is absent; otherwise declares
// `variable` as its path.
#define ZELBO_CORPUS_FILE(variable, relative)                                          \
    auto variable##Optional = ::zelbo::test::corpusFile(relative);                     \
    if (!variable##Optional)                                                           \
        GTEST_SKIP() << "corpus file " << (relative) << " is not here; skipping";      \
    const std::filesystem::path variable = *variable##Optional
