#pragma once

#include "sources/DataSource.h"
#include "sources/SourceContext.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zelbo {

class File;

// One row of the table of storages a book's bytes come in: a plain file, a
// Palm DOC database, a member of a ZIP archive.
struct SourceKind {
    std::string_view name;
    // An archive holds books named by a member path after its own path; the
    // other kinds are books themselves.
    bool isArchive;
    // How sure the kind is that the file is its own: 0 not at all, 100
    // certain. Reads at absolute offsets only, leaving the file as it was.
    int (*probe)(File& file);
    // The source of the book: the file itself, or for an archive its member
    // `member` (a member path with '\' separators). Nothing when that member
    // cannot be opened.
    std::unique_ptr<DataSource> (*open)(std::unique_ptr<File> file, std::string_view member, const SourceContext& context);
};

// The kinds, in order of preference on a tie.
std::span<const SourceKind> sourceKinds();

// The source a path names: a plain file, a Palm DOC database, or a member of
// a ZIP archive named by the archive's path, a separator and the member's
// path. Nothing when no prefix of the path opens or the member is missing.
// Read errors throw.
std::unique_ptr<DataSource> openSource(const SourceContext& context, const std::string& path);

}
