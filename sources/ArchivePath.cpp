/*
 * Names books inside ZIP archives and turns typed paths into the forms the reader keeps.
 * splitArchivePath tries to open the whole path as a file, and otherwise cuts it at its last
 * separator until a prefix opens; what follows that prefix is a member path. namesArchiveMember
 * and bookStatePath build on it, and joinArchivePath puts an archive and a member back together
 * with MemberSeparator.
 */
#include "sources/ArchivePath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zelbo {

bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string fileNameOfPath(std::string_view path)
{
    auto cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

namespace {

// Whether `name` has at least one character and then `ending` (lower case).
// ASCII folding only: the endings are ASCII, and the user's locale must not
// change which names are books or archives.
bool hasEnding(std::string_view name, std::string_view ending)
{
    // The `<=` needs a character before the ending, so ".zip" alone is no archive.
    if (name.size() <= ending.size())
        return false;
    auto tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
        // Only the name's character is folded, so endings are given in lower case.
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}

bool isArchiveName(std::string_view name)
{
    return hasEnding(name, ".zip");
}

bool isBookFileName(std::string_view name)
{
    for (std::string_view ending : { ".txt", ".xml", ".prc", ".pdb", ".fb2", ".epub", ".html", ".htm", ".xhtml" }) {
        if (hasEnding(name, ending))
            return true;
    }
    return false;
}

std::string absoluteBookPath(std::string_view path, std::string_view workingFolder)
{
    // Quotes come off only around at least one character; the inside is made absolute and quoted
    // again.
    if (path.size() > 2 && path.front() == '"' && path.back() == '"')
        return '"' + absoluteBookPath(path.substr(1, path.size() - 2), workingFolder) + '"';
    if (path.empty() || path == "NUL" || path.front() == '/')
        return std::string(path);
    // Every leading "./" goes unless nothing follows it: "././b.txt" becomes "b.txt".
    while (path.size() > 2 && path.substr(0, 2) == "./")
        path.remove_prefix(2);
    std::string absolute(workingFolder);
    if (absolute.empty() || absolute.back() != '/')
        absolute += '/';
    absolute += path;
    return absolute;
}

std::string absoluteBookPath(std::string_view path)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error)
        return std::string(path);
    return absoluteBookPath(path, folder.string());
}

bool namesArchiveMember(std::string_view path)
{
    // The opened File closes when `split` goes out of scope; only whether it opened matters here.
    SplitPath split = splitArchivePath(std::string(path));
    return split.file && split.inArchive;
}

std::string bookStatePath(std::string_view path)
{
    if (path.empty() || path == "NUL")
        return std::string(path);
    SplitPath split = splitArchivePath(std::string(path));
    if (!split.file)
        return std::string(path);
    std::error_code error;
    // Only the file part is resolved; when canonical fails, the prefix is kept as spelled.
    std::filesystem::path resolved = std::filesystem::canonical(split.filePath, error);
    std::string file = error ? split.filePath : resolved.string();
    return split.inArchive ? joinArchivePath(file, split.inside) : file;
}

std::string joinArchivePath(std::string_view archive, std::string_view member)
{
    while (!member.empty() && isPathSeparator(member.front()))
        member.remove_prefix(1);
    std::string path(archive);
    // A trailing separator on the archive becomes '\' rather than getting a second one: "a.zip/"
    // and "/x/y.fb2" give "a.zip\x\y.fb2".
    if (path.empty() || !isPathSeparator(path.back()))
        path += MemberSeparator;
    else
        path.back() = MemberSeparator;
    std::size_t start = path.size();
    path += member;
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(), '/', MemberSeparator);
    return path;
}

SplitPath splitArchivePath(const std::string& path)
{
    SplitPath split;
    std::string current = path;
    for (;;) {
        FileOpenError cause = FileOpenError::None;
        split.file = File::open(current, cause);
        if (split.file)
            break;
        // The whole path's own cause is the one kept.
        if (split.cause == FileOpenError::None)
            split.cause = cause;
        // A path of one name, or one that only a separator at its very start
        // would cut, names no archive.
        std::size_t cut = current.find_last_of("\\/");
        if (cut == std::string::npos || cut == 0)
            return split;
        // One level shorter each time: "/b/lib.zip/dir/x.fb2" tries "/b/lib.zip/dir", then
        // "/b/lib.zip".
        current.resize(cut);
    }
    // The rest starts with the cut separator: "/dir/x.fb2" becomes "\dir\x.fb2", then "dir\x.fb2".
    std::string inside = path.substr(current.size());
    std::replace(inside.begin(), inside.end(), '/', MemberSeparator);
    // A rest made only of separators gives npos, which min turns into erasing all of it.
    inside.erase(0, std::min(inside.find_first_not_of(MemberSeparator), inside.size()));
    split.filePath = std::move(current);
    split.inside = std::move(inside);
    // Any cut counts, even one that leaves `inside` empty.
    split.inArchive = split.filePath.size() < path.size();
    return split;
}

std::string_view archivePathParent(std::string_view path)
{
    auto cut = path.rfind(MemberSeparator);
    return cut == std::string_view::npos ? path : path.substr(0, cut);
}

std::string_view memberFolder(std::string_view member)
{
    auto cut = member.rfind(MemberSeparator);
    return cut == std::string_view::npos ? std::string_view {} : member.substr(0, cut);
}

std::string_view memberName(std::string_view member)
{
    auto cut = member.rfind(MemberSeparator);
    return cut == std::string_view::npos ? member : member.substr(cut + 1);
}

}
