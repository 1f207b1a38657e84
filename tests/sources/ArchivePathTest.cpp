/*
 * Checks the helpers that treat a path either as an ordinary file or as a member inside a zip
 * archive, where the member part follows the archive after a backslash. Name extraction,
 * archive-name recognition and joining are pure string operations checked by tables. Splitting and
 * state-path resolution use a temporary folder, because splitArchivePath opens the longest prefix
 * that exists as a file and bookStatePath resolves symlinks and dot segments. Each table row is
 * streamed into its failure message, so a failing case names its own input.
 */
#include "sources/ArchivePath.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

// Slash and backslash both count as separators, so a mixed path such as an archive path with a
// forward-slash member still yields the last component. A trailing separator or an empty path
// yields an empty name.
TEST(ArchivePathTest, FileNameCutsAtTheLastSeparatorOfEitherKind)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // The mixed rows show that the separator that comes last wins, whichever kind it is.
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

// The match ignores case (BOOKS.ZIP, a.Zip) and needs at least one character before the dot, so a
// bare '.zip' or 'zip' is not an archive. '.zip' must also end the name, so 'books.zip.txt' is
// rejected.
TEST(ArchivePathTest, ArchiveNamesEndInZipAfterAtLeastOneCharacter)
{
    struct Case {
        const char* name;
        bool archive;
    };
    const Case cases[] = {
        { "books.zip", true },
        { "/home/me/BOOKS.ZIP", true },
        { "a.Zip", true },
        { ".zip", false },
        { "zip", false },
        { "books.zip.txt", false },
        { "books.fb2", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isArchiveName(c.name), c.archive) << c.name;
}

// The member is appended after exactly one backslash, whatever separators already end the archive
// or begin the member, and forward slashes inside the member become backslashes. For example
// '/b/lib.zip/' plus 'war.fb2' drops the trailing slash and gives '/b/lib.zip\war.fb2', while the
// archive's own '/b/' stays as written.
TEST(ArchivePathTest, JoinPutsOneMemberSeparatorAndBackslashesInside)
{
    struct Case {
        const char* archive;
        const char* member;
        const char* path;
    };
    const Case cases[] = {
        { "/b/lib.zip", "war.fb2", "/b/lib.zip\\war.fb2" },
        { "/b/lib.zip", "ru/tolstoy/war.fb2", "/b/lib.zip\\ru\\tolstoy\\war.fb2" },
        { "/b/lib.zip", "\\ru\\war.fb2", "/b/lib.zip\\ru\\war.fb2" },
        { "/b/lib.zip\\ru", "war.fb2", "/b/lib.zip\\ru\\war.fb2" },
        { "/b/lib.zip\\ru\\", "war.fb2", "/b/lib.zip\\ru\\war.fb2" },
        { "/b/lib.zip/", "war.fb2", "/b/lib.zip\\war.fb2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinArchivePath(c.archive, c.member), c.path) << c.archive << " + " << c.member;
}

// lib.zip holds only two bytes, which is enough here: the expected results depend on which prefix
// exists as a file, not on a readable directory.
TEST(ArchivePathTest, SplitFindsTheLongestPrefixThatIsAFile)
{
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "lib.zip", "PK");
    test::writeFileBytes(folder / "plain.txt", "text");
    const std::string base = folder.path().string();

    // opens says whether split.file was set, filePath is the prefix that was opened, inside is the
    // member part with backslashes, and inArchive says whether anything followed the file at all.
    struct Case {
        std::string path;
        bool opens;
        std::string filePath;
        std::string inside;
        bool inArchive;
    };
    // With a missing archive nothing opens and every other field stays empty; a bare relative name
    // that exists nowhere gives the same result.
    const Case cases[] = {
        { base + "/plain.txt", true, base + "/plain.txt", "", false },
        { base + "/lib.zip\\ru\\war.fb2", true, base + "/lib.zip", "ru\\war.fb2", true },
        { base + "/lib.zip/ru/war.fb2", true, base + "/lib.zip", "ru\\war.fb2", true },
        { base + "/lib.zip\\war.fb2", true, base + "/lib.zip", "war.fb2", true },
        // A trailing separator still names a member, an empty one.
        { base + "/lib.zip\\", true, base + "/lib.zip", "", true },
        { base + "/missing.zip\\war.fb2", false, "", "", false },
        { "war.fb2", false, "", "", false },
    };
    for (const auto& c : cases) {
        // Every field is checked on every row, so a split that opens the right file but reports
        // the wrong member part still fails.
        SplitPath split = splitArchivePath(c.path);
        EXPECT_EQ(split.file != nullptr, c.opens) << c.path;
        EXPECT_EQ(split.filePath, c.filePath) << c.path;
        EXPECT_EQ(split.inside, c.inside) << c.path;
        EXPECT_EQ(split.inArchive, c.inArchive) << c.path;
    }
    // A failed split also reports why it failed; for a plain missing file the cause is NotFound.
    EXPECT_EQ(splitArchivePath(base + "/missing.txt").cause, FileOpenError::NotFound);
}

// Only a relative file part gets the base folder prefixed. '.' is dropped but '..' is kept,
// separators inside an archive member are left as written, surrounding quotes stay outside the
// result, and empty or 'NUL' input comes back unchanged.
TEST(ArchivePathTest, BookPathsAreMadeAbsoluteByTheirFilePart)
{
    const std::pair<const char*, const char*> cases[] = {
        { "book.txt", "/home/me/book.txt" },
        { "./book.txt", "/home/me/book.txt" },
        { "books/war.fb2", "/home/me/books/war.fb2" },
        { "../book.txt", "/home/me/../book.txt" },
        // A book inside an archive: the archive's path becomes absolute.
        { "lib.zip\\dir\\book.fb2", "/home/me/lib.zip\\dir\\book.fb2" },
        { "lib.zip/dir/book.fb2", "/home/me/lib.zip/dir/book.fb2" },
        // Quotes from a command line stay around the absolute path.
        { "\"my book.txt\"", "\"/home/me/my book.txt\"" },
        // Already absolute, or no file at all.
        { "/srv/books/book.txt", "/srv/books/book.txt" },
        { "/srv/lib.zip\\book.fb2", "/srv/lib.zip\\book.fb2" },
        { "", "" },
        { "NUL", "NUL" },
    };
    // Each row runs twice, with and without a trailing slash on the base, and both runs must give
    // the same path.
    for (const auto& [path, absolute] : cases) {
        EXPECT_EQ(absoluteBookPath(path, "/home/me"), absolute) << path;
        EXPECT_EQ(absoluteBookPath(path, "/home/me/"), absolute) << path;
    }
    // Without a base, the current working directory serves as one.
    EXPECT_EQ(absoluteBookPath("book.txt"), (std::filesystem::current_path() / "book.txt").string());
}

// Every spelling must resolve to one key per book: dot segments, doubled slashes and a symlinked
// folder all collapse to the real path. For an archive member only the archive part is resolved,
// and the member part comes out joined with backslashes. A path naming nothing that exists comes
// back unchanged.
TEST(ArchivePathTest, EverySpellingOfABookGivesOneStatePath)
{
    test::TemporaryFolder folder;
    // The folder is canonicalised first, so the expected paths still hold when the temporary
    // folder itself lies under a symlink.
    const auto real = std::filesystem::canonical(folder.path());
    std::filesystem::create_directories(real / "books");
    test::writeFileBytes(real / "books" / "war.fb2", "text");
    test::writeFileBytes(real / "books" / "lib.zip", "not read: only its place matters");
    // shelf is a symlink to books, which gives a second spelling for the same files.
    std::filesystem::create_directory_symlink(real / "books", real / "shelf");
    const std::string book = (real / "books" / "war.fb2").string();
    // The expected key for a member keeps the real archive path, followed by a backslash-separated
    // member.
    const std::string member = (real / "books" / "lib.zip").string() + "\\ru\\war.fb2";
    const std::pair<std::string, std::string> cases[] = {
        { book, book },
        { real.string() + "/books/./war.fb2", book },
        { real.string() + "//books//war.fb2", book },
        { real.string() + "/shelf/../books/war.fb2", book },
        { real.string() + "/shelf/war.fb2", book },
        { member, member },
        { real.string() + "/books/lib.zip/ru/war.fb2", member },
        { real.string() + "/shelf/lib.zip\\ru/war.fb2", member },
        // Nothing to resolve: as it is.
        { real.string() + "/books/missing.fb2", real.string() + "/books/missing.fb2" },
        { "NUL", "NUL" },
        { "", "" },
    };
    for (const auto& [path, state] : cases)
        EXPECT_EQ(bookStatePath(path), state) << path;
}

// Member paths use backslashes. The folder is everything before the last one, which is empty at
// the top level, and the name is everything after it.
TEST(ArchivePathTest, MemberFolderAndName)
{
    EXPECT_EQ(memberFolder("ru\\tolstoy\\war.fb2"), "ru\\tolstoy");
    EXPECT_EQ(memberName("ru\\tolstoy\\war.fb2"), "war.fb2");
    EXPECT_EQ(memberFolder("war.fb2"), "");
    EXPECT_EQ(memberName("war.fb2"), "war.fb2");
}

}
}
