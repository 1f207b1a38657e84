#pragma once

#include "platform/File.h"

#include <memory>
#include <string>
#include <string_view>

namespace zelbo {

// How books inside archives are named: the archive's path, the member
// separator '\', and the member's path inside the archive with '\' between its
// folders ("library.zip\novels\book.fb2"). On this system '/' is accepted
// wherever '\' is, so a path typed with '/' after the archive's path names the
// same member. Every place that builds or takes such a name apart goes through
// these functions.
inline constexpr char MemberSeparator = '\\';

// '\' or '/'.
bool isPathSeparator(char c);
// The part of `path` after its last separator, which is whichever of '\' and
// '/' comes last; the whole path when it has neither.
std::string fileNameOfPath(std::string_view path);
// A ZIP archive by its name: at least one character and then ".zip" in any
// case.
bool isArchiveName(std::string_view name);
// Whether a path names a member of an archive: it does not open as a file,
// but a prefix of it does (splitArchivePath).
bool namesArchiveMember(std::string_view path);
// A book by its name: ".txt", ".xml", ".prc", ".pdb", ".fb2", ".epub",
// ".html", ".htm" or ".xhtml" in any case.
bool isBookFileName(std::string_view name);

// A book's path made absolute, so that it names the same book from any
// working folder (the per-file state keeps the path, and Recent Files and the
// start without arguments reopen it from anywhere). A path starting with '/'
// stays as it is; any other is taken from `workingFolder`, an absolute
// folder, with a leading "./" dropped. A book inside an archive is named by
// the archive's path, so its archive part is what becomes absolute
// ("lib.zip\dir\book.fb2" in /home/me gives "/home/me/lib.zip\dir\book.fb2").
// A path in double quotes, as a command line may carry it, keeps its quotes
// around the absolute path. The empty path and the pseudo-file "NUL" (the
// empty book) name no file and stay as they are.
std::string absoluteBookPath(std::string_view path, std::string_view workingFolder);
// The same against the process's working folder; the path as it is when
// that folder cannot be known.
std::string absoluteBookPath(std::string_view path);

// The name a book's saved state is kept under: the one path that names it,
// whichever way it was spelled. The file's path is resolved by the file
// system (symbolic links, ".", ".." and repeated '/' taken out), and a
// member of an archive is named by that path, '\' and its member path with
// '\' between its folders. A path that names no file, the empty path and
// "NUL" stay as they are.
std::string bookStatePath(std::string_view path);

// `archive` joined with a member path: one '\' between them, and '\' between
// the member's folders.
std::string joinArchivePath(std::string_view archive, std::string_view member);

// A path split into the longest prefix that opens as a regular file and what
// follows it. The prefix is found by cutting the path at its last separator,
// one level at a time. When it had to be cut, the file is taken for an
// archive and `inside` is the member path that follows it, with '\'
// separators and no leading one.
struct SplitPath {
    std::unique_ptr<File> file;
    std::string filePath;
    std::string inside;
    bool inArchive { false };
    // Why the whole path did not open as a file (None when it did); the
    // cause to report when no prefix opens either.
    FileOpenError cause { FileOpenError::None };
};
SplitPath splitArchivePath(const std::string& path);

// A path inside an archive one level up: cut at its last '\'.
std::string_view archivePathParent(std::string_view path);

// A member path's folder ("" at the top) and its last name.
std::string_view memberFolder(std::string_view member);
std::string_view memberName(std::string_view member);

}
