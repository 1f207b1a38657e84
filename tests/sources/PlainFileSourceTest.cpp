#include "sources/PlainFileSource.h"

#include "sources/ByteStream.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using test::TemporaryFolder;

TEST(PlainFileSource, ReadsTheFileThroughAStream)
{
    TemporaryFolder folder;
    // Two full blocks and a short one, so the last block read comes back short.
    std::string content;
    for (std::uint32_t i = 0; i < 2 * fileBufSize() + 777; ++i)
        content.push_back(static_cast<char>((i * 131) >> 3));
    test::writeFileBytes(folder / "book.txt", content);

    FileOpenError error;
    auto file = File::open((folder / "book.txt").string(), error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, FileOpenError::None);
    ByteStream stream(std::make_unique<PlainFileSource>(std::move(file)));
    EXPECT_EQ(stream.sourceSize(), content.size());
    std::string text;
    stream.describeSource(text);
    EXPECT_EQ(text, "None");

    std::string back(content.size() + 10, '\0');
    back.resize(static_cast<std::size_t>(stream.read(back.data(), static_cast<int>(back.size()))));
    EXPECT_EQ(back, content);

    stream.seek(fileBufSize() - 1);
    EXPECT_EQ(stream.getByte(), static_cast<unsigned char>(content[fileBufSize() - 1]));
    EXPECT_EQ(stream.getByte(), static_cast<unsigned char>(content[fileBufSize()]));
}

TEST(PlainFileSource, OpenFailuresTellTheirCause)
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
        FileOpenError error = FileOpenError::None;
        EXPECT_FALSE(File::open(c.path, error)) << c.path;
        EXPECT_EQ(error, c.cause) << c.path;
        EXPECT_EQ(fileErrorText(error, "a"), c.text) << c.path;
    }
    EXPECT_EQ(fileErrorText(FileOpenError::Other, "dict.dic"), "dict.dic: I/O Error");
}

TEST(FileNameOfPath, CutsAtTheLastSeparatorOfEitherKind)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        { "book.txt", "book.txt" },
        { "\\Books\\war.fb2", "war.fb2" },
        { "/home/me/war.fb2", "war.fb2" },
        { "C:\\Books\\lib.zip\\ru/tolstoy/war.fb2", "war.fb2" },
        { "/home/me/lib.zip\\ru\\war.fb2", "war.fb2" },
        { "folder/", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNameOfPath(c.path), c.name) << c.path;
}

}
}
