/*
 * Indexes the members of a ZIP-held EPUB once, so that a book path finds its member without
 * listing the archive again. It also reads members whole up to a limit and tells EPUB archives
 * apart. The constructor walks the folders and maps each file's '/' path to its folder and name,
 * then builds a lower-case map for caseless lookup. find tries the exact path first, then the
 * caseless one. read changes the archive's current folder and opens the member, so it cannot be
 * interleaved with other uses of the archive.
 */
#include "sources/EpubArchive.h"

#include "sources/EpubXml.h"
#include "sources/ZipArchive.h"

#include <algorithm>
#include <vector>

namespace zelbo {

using namespace epub;

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The open member's bytes, at most `limit`; nothing when it is larger.
std::optional<std::string> readOpenMember(ZipArchive& archive, std::size_t limit, bool* tooLarge)
{
    const std::uint32_t size = archive.size();
    // Checked before any byte is read, so a large member costs no reading.
    if (size > limit) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(size);
    std::vector<unsigned char> block(archive.blockSize());
    archive.seekBlock(0);
    while (bytes.size() < size) {
        const int got = archive.readBlock(block.data());
        // A failed or empty read ends the loop with what was gathered so far.
        if (got <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(got));
        // A short block is the end, or where damaged data stopped.
        if (static_cast<std::uint32_t>(got) < archive.blockSize())
            break;
    }
    return bytes;
}

// The entry of the current folder named `name` in any case, or "".
std::string caselessEntry(ZipArchive& archive, std::string_view name, bool directory)
{
    archive.beginListing();
    std::string entry;
    bool isDirectory = false;
    while (archive.nextEntry(entry, isDirectory)) {
        if (isDirectory == directory && equalsAsciiCaseless(entry, name))
            return entry;
    }
    return {};
}

}

ZipEpubMembers::ZipEpubMembers(ZipArchive& archive)
    : m_archive(archive)
{
    // Folder by folder from the top, without recursion: each folder by its
    // path as ZipArchive takes it and as a book names it.
    struct Folder {
        std::string archivePath;
        std::string path;
    };
    // A stack seeded with the top folder; the walk order does not matter, as the caseless map is
    // built from sorted paths.
    std::vector<Folder> folders { { "", "" } };
    while (!folders.empty()) {
        Folder folder = std::move(folders.back());
        folders.pop_back();
        // A folder that cannot be entered is skipped with everything under it.
        if (!m_archive.changeDirectory("\\" + folder.archivePath))
            continue;
        m_archive.beginListing();
        std::string name;
        bool isDirectory = false;
        while (m_archive.nextEntry(name, isDirectory)) {
            std::string path = folder.path.empty() ? name : folder.path + '/' + name;
            if (isDirectory) {
                // Subfolders keep both spellings: '\' for ZipArchive, '/' for the book.
                folders.push_back({ folder.archivePath.empty() ? name : folder.archivePath + '\\' + name, std::move(path) });
                continue;
            }
            std::replace(path.begin(), path.end(), '\\', '/');
            // try_emplace keeps the first member when two spellings meet at one path, as
            // "a\b.xhtml" at the top and "b.xhtml" in folder "a" do.
            m_members.try_emplace(path, Location { folder.archivePath, name });
        }
    }
    // The first of the paths that differ only in case, in the order of their
    // bytes, so that the choice does not depend on the listing.
    std::vector<const std::string*> paths;
    paths.reserve(m_members.size());
    for (const auto& member : m_members)
        paths.push_back(&member.first);
    // Sorted by bytes, so upper-case letters come first: "OEBPS/a.xhtml" wins over
    // "oebps/a.xhtml".
    std::sort(paths.begin(), paths.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (const std::string* path : paths)
        m_caseless.try_emplace(lowerAscii(*path), *path);
}

const ZipEpubMembers::Location* ZipEpubMembers::find(std::string_view path) const
{
    // An exact spelling always wins over a caseless match.
    auto exact = m_members.find(std::string(path));
    if (exact != m_members.end())
        return &exact->second;
    auto caseless = m_caseless.find(lowerAscii(path));
    if (caseless == m_caseless.end())
        return nullptr;
    // Every value of m_caseless is a key of m_members, so at finds it.
    return &m_members.at(caseless->second);
}

bool ZipEpubMembers::exists(std::string_view path)
{
    return find(path) != nullptr;
}

std::optional<std::string> ZipEpubMembers::read(std::string_view path, std::size_t limit, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const Location* location = find(path);
    // The leading '\' makes the folder count from the archive's top.
    if (!location || !m_archive.changeDirectory("\\" + location->folder) || !m_archive.openMember(location->name))
        return std::nullopt;
    return readOpenMember(m_archive, limit, tooLarge);
}

std::optional<std::string> ZipEpubMembers::archivePath(std::string_view path) const
{
    const Location* location = find(path);
    if (!location)
        return std::nullopt;
    return location->folder.empty() ? location->name : location->folder + '\\' + location->name;
}

bool looksLikeEpub(ZipArchive& archive)
{
    if (!archive.changeDirectory("\\"))
        return false;
    if (archive.openMember("mimetype")) {
        // The type with some white space around it at most.
        if (std::optional<std::string> type = readOpenMember(archive, 256, nullptr)) {
            std::string_view text = *type;
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
                text.remove_prefix(1);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
                text.remove_suffix(1);
            if (text == "application/epub+zip")
                return true;
        }
    }
    const std::string folder = caselessEntry(archive, "META-INF", true);
    if (folder.empty() || !archive.changeDirectory("\\" + folder))
        return false;
    const bool found = !caselessEntry(archive, "container.xml", false).empty();
    // Back to the top, as the header promises; its result is not needed.
    archive.changeDirectory("\\");
    return found;
}

}
