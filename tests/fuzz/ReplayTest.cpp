// Every fuzz target fed the seeds, the saved crashers and the shared corpus
// through the same entry point libFuzzer calls, so that an input that once
// crashed keeps being tried by every build, the sanitizer build above all.

#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zelbo::fuzz {

// Test lists name a target by its name rather than by its bytes.
void PrintTo(const FuzzTarget& target, std::ostream* out);
void PrintTo(const FuzzTarget& target, std::ostream* out)
{
    *out << target.name;
}

namespace {

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public testing::TestWithParam<FuzzTarget> { };
class CorpusReplay : public testing::TestWithParam<FuzzTarget> { };

std::vector<FuzzTarget> targetsWithCorpus()
{
    std::vector<FuzzTarget> targets;
    for (const FuzzTarget& target : fuzzTargets()) {
        if (!target.corpusFolders.empty())
            targets.push_back(target);
    }
    return targets;
}

std::string targetName(const testing::TestParamInfo<FuzzTarget>& info)
{
    return std::string(info.param.name);
}

void replay(const FuzzTarget& target, const std::vector<std::filesystem::path>& files)
{
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::vector<unsigned char> bytes = test::readFileBytes(file);
        target.run(bytes.data(), bytes.size());
    }
}

// Each target's own seeds and crashers, then those of every other target:
// an input made for one reader is hostile bytes to the next.
TEST_P(FuzzReplay, SeedsAndSavedCrashersRunClean)
{
    const FuzzTarget& target = GetParam();
    const std::string name(target.name);
    EXPECT_FALSE(filesUnder(test::sourceFile("tests/fuzz/seeds/" + name)).empty()) << "no seeds for " << name;
    std::vector<std::string> names { name };
    for (const FuzzTarget& other : fuzzTargets()) {
        if (other.name != target.name)
            names.emplace_back(other.name);
    }
    for (const std::string& from : names) {
        replay(target, filesUnder(test::sourceFile("tests/fuzz/seeds/" + from)));
        replay(target, filesUnder(test::sourceFile("tests/fuzz/crashers/" + from)));
    }
}

TEST_P(CorpusReplay, BooksRunClean)
{
    const FuzzTarget& target = GetParam();
    // The corpus is found by its README: corpusFile names files, not folders.
    auto readme = test::corpusFile("README.md");
    if (!readme)
        GTEST_SKIP() << "the shared corpus is absent";
    auto files = filesUnder(readme->parent_path() / target.corpusFolders);
    EXPECT_FALSE(files.empty()) << "no corpus books under " << target.corpusFolders;
    replay(target, files);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzzTargets().begin(), fuzzTargets().end()), targetName);
INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, testing::ValuesIn(targetsWithCorpus()), targetName);

}
}
