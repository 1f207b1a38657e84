/*
 * Checks two path helpers: fileNamePart returns what follows the last slash or backslash, so
 * archive members resolve too. isQuoted accepts only a string of three or more characters that
 * starts and ends with a double quote.
 */
#include "view/BookPaths.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(BookPathsTest, FileNamePartIsWhatFollowsTheLastSeparator)
{
    struct Case {
        std::string_view path;
        std::string_view name;
    };
    const Case cases[] = {
        { "/home/reader/books/viy.txt", "viy.txt" },
        { "books.zip\\ru\\viy.fb2", "viy.fb2" }, // a member of an archive
        { "/home/reader/books.zip\\ru/viy.fb2", "viy.fb2" },
        { "viy.txt", "viy.txt" },
        { "/home/reader/", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNamePart(c.path), c.name) << c.path;
}

TEST(BookPathsTest, OnlyAPathWrappedInDoubleQuotesIsQuoted)
{
    EXPECT_TRUE(isQuoted("\"/books/a b.txt\""));
    EXPECT_TRUE(isQuoted("\"a\""));
    EXPECT_FALSE(isQuoted("\"\""));
    EXPECT_FALSE(isQuoted("\"/books/a.txt"));
    EXPECT_FALSE(isQuoted("/books/\"a\".txt"));
    EXPECT_FALSE(isQuoted(""));
}

}
}
