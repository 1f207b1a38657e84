#pragma once

#include "sources/EpubPackage.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelbo {

class ZipArchive;

// The members of an EPUB held in a ZIP archive whose directory has been read.
// A path the archive lacks as it is spelled finds a member whose path differs
// only in the case of ASCII letters (books often name their files in another
// case than their package does); a member whose name holds '\' (as some
// archivers on other systems write folders) is found by that name with '/'.
//
// Reading moves the archive's current folder and opens the member in it, so
// the archive is nobody else's source meanwhile. The archive must outlive
// this object.
class ZipEpubMembers final : public EpubMembers {
public:
    // Lists the whole archive once.
    explicit ZipEpubMembers(ZipArchive& archive);

    bool exists(std::string_view path) override;
    // A member that breaks off (damaged data) gives the bytes before the
    // break.
    std::optional<std::string> read(std::string_view path, std::size_t limit, bool* tooLarge = nullptr) override;

    // The member's path in the archive's own spelling, folders separated by
    // '\' as ZipArchive names them ("OEBPS\Text\Ch1.xhtml" for
    // "oebps/text/ch1.xhtml"); nothing when there is no such member.
    std::optional<std::string> archivePath(std::string_view path) const;

private:
    struct Location {
        std::string folder; // '\' between folders, "" at the top
        std::string name;
    };
    const Location* find(std::string_view path) const;

    ZipArchive& m_archive;
    std::unordered_map<std::string, Location> m_members;
    // Paths in lower case to the path of the first member listed that has it.
    std::unordered_map<std::string, std::string> m_caseless;
};

// A ZIP archive that holds an EPUB: its `mimetype` member says
// "application/epub+zip" (white space around it aside), or it has a
// META-INF/container.xml (the folder and the name in any case). Moves the
// archive's current folder to the top and may open a member.
bool looksLikeEpub(ZipArchive& archive);

}
