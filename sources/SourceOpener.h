#pragma once

#include "sources/DataSource.h"
#include "sources/RandomAccessBytes.h"
#include "sources/SourceContext.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zelbo {

// One row of the table of storages a book's bytes come in: a plain file, a
// Palm DOC database, a member of a ZIP archive.
struct SourceKind {
    std::string_view name;
    // An archive holds books named by a member path after its own path; the
    // other kinds are books themselves, in a file or in an archive's member.
    bool isArchive;
    // How sure the kind is that the bytes are its own: 0 not at all, 100
    // certain. Reads at absolute offsets only.
    int (*probe)(RandomAccessBytes& bytes);
    // The source of the book: the bytes themselves, or for an archive its
    // member `member` (a member path with '\' separators). Nothing when that
    // member cannot be opened, or when the bytes are of a kind the reader
    // knows but cannot show, which it reports.
    std::unique_ptr<DataSource> (*open)(RandomAccessBytes bytes, std::string_view member, const SourceContext& context);
};

// The kinds, in order of preference on a tie.
std::span<const SourceKind> sourceKinds();

// The source a path names: a plain file, a Palm DOC database, or a member of
// a ZIP archive named by the archive's path, a separator and the member's
// path; the member is probed like a file, so a Palm DOC database inside an
// archive reads as its text. Nothing when no prefix of the path opens or the
// member is missing, and nothing after reporting "Unsupported Palm database
// (%s)" for a Palm database that is not a DOC book. Read errors throw.
std::unique_ptr<DataSource> openSource(const SourceContext& context, const std::string& path);

// The source openSource gives for a plain file's book, or nothing when the
// path names anything else: a member of an archive, a Palm database, no
// file. Such a source keeps nothing of the context it was opened with.
std::unique_ptr<DataSource> openPlainFile(const SourceContext& context, const std::string& path);

}
