/*
 * Writes a file of two full test blocks plus 777 bytes, opens it with File::open, and reads it
 * through a ByteStream over a PlainFileSource, checking the reported size, the description, a
 * whole read and bytes on both sides of the first block boundary.
 */
#include "sources/PlainFileSource.h"

#include "sources/ByteStream.h"
#include "tests/support/MemorySource.h"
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
    for (std::uint32_t i = 0; i < 2 * test::TestBlockSize + 777; ++i)
        content.push_back(static_cast<char>((i * 131) >> 3));
    test::writeFileBytes(folder / "book.txt", content);

    FileOpenError error;
    auto file = File::open((folder / "book.txt").string(), error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, FileOpenError::None);
    ByteStream stream(std::make_unique<PlainFileSource>(std::move(file), test::TestBlockSize));
    EXPECT_EQ(stream.sourceSize(), content.size());
    std::string text;
    stream.describeSource(text);
    EXPECT_EQ(text, "None");

    // Asking for 10 bytes more than the file holds checks that read stops at the file's end;
    // resize keeps only the count read returns.
    std::string back(content.size() + 10, '\0');
    back.resize(static_cast<std::size_t>(stream.read(back.data(), static_cast<int>(back.size()))));
    EXPECT_EQ(back, content);

    stream.seek(test::TestBlockSize - 1);
    EXPECT_EQ(stream.getByte(), static_cast<unsigned char>(content[test::TestBlockSize - 1]));
    EXPECT_EQ(stream.getByte(), static_cast<unsigned char>(content[test::TestBlockSize]));
}

}
}
