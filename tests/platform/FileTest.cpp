/*
 * Checks that File::open fails and reports the cause. A missing file gives NotFound, a path
 * through a regular file or an empty path gives BadPath, and a directory or a device such as
 * /dev/null gives NotRegularFile. fileErrorText prefixes the given name and maps NotFound and
 * BadPath to "File not found", and NotRegularFile and Other to "I/O Error".
 */
#include "platform/File.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using test::TemporaryFolder;

TEST(FileTest, OpenFailuresTellTheirCause)
{
    TemporaryFolder folder;
    test::writeFileBytes(folder / "plain.txt", "x");
    std::filesystem::create_directory(folder / "folder.txt");

    struct Case {
        std::string path;
        FileOpenError cause;
        const char* text;
    };
    const Case cases[] = {
        { (folder / "missing.txt").string(), FileOpenError::NotFound, "a: File not found" },
        { (folder / "plain.txt" / "inside.txt").string(), FileOpenError::BadPath, "a: File not found" },
        { "", FileOpenError::BadPath, "a: File not found" },
        { (folder / "folder.txt").string(), FileOpenError::NotRegularFile, "a: I/O Error" },
        { "/dev/null", FileOpenError::NotRegularFile, "a: I/O Error" },
    };
    for (const auto& c : cases) {
        // Starting at None shows that each failing open really set a cause.
        FileOpenError error = FileOpenError::None;
        EXPECT_FALSE(File::open(c.path, error)) << c.path;
        EXPECT_EQ(error, c.cause) << c.path;
        EXPECT_EQ(fileErrorText(error, "a"), c.text) << c.path;
    }
    EXPECT_EQ(fileErrorText(FileOpenError::Other, "dict.dic"), "dict.dic: I/O Error");
}

}
}
