#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "sources/EpubArchive.h"
#include "sources/EpubPackage.h"
#include "sources/ZipArchive.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace zelbo::fuzz {

namespace {

// What each member the package names is read up to: enough to reach a
// member's second block, and little work however many members it names.
constexpr std::size_t MemberReadLimit = 64 * 1024;

// The documents of a book cut out of an input that is no archive.
class PieceMembers final : public EpubMembers {
public:
    bool exists(std::string_view path) override { return m_members.contains(path); }
    std::optional<std::string> read(std::string_view path, std::size_t limit, bool* tooLarge) override
    {
        auto found = m_members.find(path);
        if (found == m_members.end())
            return std::nullopt;
        if (found->second.size() > limit) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        return found->second;
    }
    void add(std::string path, std::string_view bytes) { m_members.emplace(std::move(path), bytes); }

private:
    std::map<std::string, std::string, std::less<>> m_members;
};

// Every list of entries keeps the promises EpubNavEntry makes.
void checkEntries(const std::vector<EpubNavEntry>& entries, bool flat)
{
    int previous = -1;
    for (const EpubNavEntry& entry : entries) {
        if (entry.title.empty() || entry.path.empty() || entry.level < 0 || entry.level > previous + 1
            || (flat && entry.level != 0))
            std::abort();
        previous = entry.level;
        resolveEpubHref(entry.path, "#" + entry.fragment);
    }
}

// The package read, and every member it names looked up and read.
void readBook(EpubMembers& members)
{
    EpubPackage book;
    std::string detail;
    const EpubError error = readEpubPackage(members, book, &detail);
    if (epubIsProtected(members) != (error == EpubError::Protected))
        std::abort();
    if (error != EpubError::None)
        return;

    std::set<std::string> spinePaths;
    for (std::size_t index : book.spine) {
        if (index >= book.manifest.size())
            std::abort();
        const std::string& path = book.manifest[index].path;
        // Each member once, and only members the book holds.
        if (!spinePaths.insert(path).second || !members.exists(path))
            std::abort();
    }
    if (book.spine.empty() || book.manifest.size() > MaximumEpubEntries || book.contents.size() > MaximumEpubEntries
        || book.pageList.size() > MaximumEpubEntries)
        std::abort();
    if (!book.coverPath.empty() && !members.exists(book.coverPath))
        std::abort();
    checkEntries(book.contents, false);
    checkEntries(book.pageList, true);

    // Each distinct member once: a package may name one thousands of times.
    std::set<std::string> paths(spinePaths);
    for (const EpubItem& item : book.manifest) {
        if (!item.path.empty())
            paths.insert(item.path);
    }
    for (const auto* list : { &book.contents, &book.pageList }) {
        for (const EpubNavEntry& entry : *list)
            paths.insert(entry.path);
    }
    for (const std::string& path : paths) {
        bool tooLarge = false;
        if (members.exists(path))
            members.read(path, MemberReadLimit, &tooLarge);
        resolveEpubHref(path, "../a%20b/./c.xhtml#d");
    }
}

}

void fuzzEpubPackage(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = asText(data, size);
    MemoryFile file(input);
    FuzzContext fuzz;
    ZipArchive archive(file.open(), fuzz.context);
    if (archive.readDirectory()) {
        looksLikeEpub(archive);
        ZipEpubMembers members(archive);
        readBook(members);
        return;
    }
    // Any other input is a book's documents one after another, so that its
    // markup reaches the readers without an archive around it: the container
    // (a standard one when empty), the package, its NCX, navigation
    // document, cover page and encryption list.
    const std::vector<std::string_view> pieces = splitInput(input, 6);
    PieceMembers members;
    members.add("META-INF/container.xml",
        pieces[0].empty() ? "<container><rootfiles><rootfile full-path='OPS/content.opf' "
                            "media-type='application/oebps-package+xml'/></rootfiles></container>"
                          : pieces[0]);
    members.add("OPS/content.opf", pieces[1]);
    members.add("OPS/toc.ncx", pieces[2]);
    members.add("OPS/nav.xhtml", pieces[3]);
    members.add("OPS/cover.xhtml", pieces[4]);
    if (!pieces[5].empty())
        members.add("META-INF/encryption.xml", pieces[5]);
    members.add("OPS/ch1.xhtml", "<html/>");
    members.add("OPS/cover.jpg", "\xFF\xD8");
    readBook(members);
}

}
