#include "sources/SourceOpener.h"

#include "sources/EpubSource.h"

#include "sources/ArchivePath.h"
#include "sources/EpubSource.h"
#include "platform/ErrorReporter.h"
#include "sources/NotABook.h"
#include "sources/PalmDocSource.h"
#include "sources/PlainFileSource.h"
#include "sources/ZipArchive.h"

#include <array>

namespace zelbo {

namespace {

int probePlain(RandomAccessBytes&)
{
    // Any bytes read as plain text, but anything surer wins.
    return 1;
}

std::unique_ptr<DataSource> openPlain(RandomAccessBytes bytes, std::string_view, const SourceContext&)
{
    return bytes.takeSource();
}

int probePalmDoc(RandomAccessBytes& bytes)
{
    return isPalmDoc(bytes) ? 100 : 0;
}

std::unique_ptr<DataSource> openPalmDoc(RandomAccessBytes bytes, std::string_view, const SourceContext& context)
{
    return std::make_unique<PalmDocSource>(std::move(bytes), context.reporter);
}

// E-books of other Palm formats (MOBI, eReader) and Palm databases that are
// no books at all: their bytes would show as garbage.
int probeOtherPalmDatabase(RandomAccessBytes& bytes)
{
    return palmDatabaseKind(bytes) ? 90 : 0;
}

std::unique_ptr<DataSource> openOtherPalmDatabase(RandomAccessBytes bytes, std::string_view, const SourceContext& context)
{
    const std::string kind = palmDatabaseKind(bytes).value_or("");
    reportError(context.reporter, "Unsupported Palm database (%s)", kind.c_str());
    return nullptr;
}

// Pictures, archives and other binary files: shown as a book they would be
// a page of junk. Known Palm databases are surer of their own.
int probeNotABook(RandomAccessBytes& bytes)
{
    return notABookKind(bytes) ? 80 : 0;
}

std::unique_ptr<DataSource> openNotABook(RandomAccessBytes, std::string_view, const SourceContext& context)
{
    reportError(context.reporter, "This file is not a book");
    return nullptr;
}

// An EPUB book is a ZIP archive, opened as a book rather than as a folder.
int probeEpub(RandomAccessBytes& bytes)
{
    return EpubSource::probe(bytes) ? 95 : 0;
}

std::unique_ptr<DataSource> openEpub(RandomAccessBytes bytes, std::string_view, const SourceContext& context)
{
    return EpubSource::open(std::move(bytes), context);
}

int probeZip(RandomAccessBytes&)
{
    // A path that had to be cut to open names a member of an archive, and
    // ZIP is the only kind of archive; reading the directory decides.
    return 1;
}

std::unique_ptr<DataSource> openZipMember(RandomAccessBytes bytes, std::string_view member, const SourceContext& context)
{
    // Archives are read from files only: an archive inside an archive is not
    // gone into.
    std::unique_ptr<File> file = bytes.takeFile();
    if (!file)
        return nullptr;
    auto archive = std::make_unique<ZipArchive>(std::move(file), context);
    if (!archive->readDirectory())
        return nullptr;
    std::string_view folder = memberFolder(member);
    if (!folder.empty() && !archive->changeDirectory(std::string(1, MemberSeparator) + std::string(folder)))
        return nullptr;
    if (!archive->openMember(memberName(member)))
        return nullptr;
    return archive;
}

constexpr std::array<SourceKind, 6> Kinds { {
    { "Plain file", false, probePlain, openPlain },
    { "EPUB", false, probeEpub, openEpub },
    { "Palm DOC", false, probePalmDoc, openPalmDoc },
    { "Other Palm database", false, probeOtherPalmDatabase, openOtherPalmDatabase },
    { "Not a book", false, probeNotABook, openNotABook },
    { "ZIP", true, probeZip, openZipMember },
} };

// The kind, among archives or among books, surest of the bytes.
const SourceKind* surestKind(bool archive, RandomAccessBytes& bytes)
{
    const SourceKind* best = nullptr;
    int bestScore = 0;
    for (const SourceKind& kind : Kinds) {
        if (kind.isArchive != archive)
            continue;
        int score = kind.probe(bytes);
        if (score > bestScore) {
            best = &kind;
            bestScore = score;
        }
    }
    return best;
}

std::unique_ptr<DataSource> openAs(const SourceContext& context, bool archive, RandomAccessBytes bytes, std::string_view member)
{
    const SourceKind* best = surestKind(archive, bytes);
    if (!best)
        return nullptr;
    return best->open(std::move(bytes), member, context);
}

}

std::span<const SourceKind> sourceKinds()
{
    return Kinds;
}

std::unique_ptr<DataSource> openSource(const SourceContext& context, const std::string& path)
{
    SplitPath split = splitArchivePath(path);
    if (!split.file)
        return nullptr;
    RandomAccessBytes bytes = RandomAccessBytes::ofFile(std::move(split.file), context.blockSize);
    if (split.inArchive) {
        // The member is a book's storage of its own, probed like a file.
        std::unique_ptr<DataSource> member = openAs(context, true, std::move(bytes), split.inside);
        if (!member)
            return nullptr;
        bytes = RandomAccessBytes::ofSource(std::move(member));
        // Archives are gone into from files only. An archive named as one
        // is told so; other ZIP files (an EPUB book) are no books here.
        const std::string name(memberName(split.inside));
        if (isArchiveName(name) && isZipArchive(bytes)) {
            reportError(context.reporter, "Can't open an archive inside an archive: '%s'", name.c_str());
            return nullptr;
        }
    }
    // Nothing to show, rather than a blank page that looks like a fault.
    if (bytes.length() == 0) {
        reportError(context.reporter, "The file is empty");
        return nullptr;
    }
    return openAs(context, false, std::move(bytes), {});
}

std::unique_ptr<DataSource> openPlainFile(const SourceContext& context, const std::string& path)
{
    SplitPath split = splitArchivePath(path);
    if (!split.file || split.inArchive)
        return nullptr;
    RandomAccessBytes bytes = RandomAccessBytes::ofFile(std::move(split.file), context.blockSize);
    if (surestKind(false, bytes) != &Kinds[0])
        return nullptr;
    return openPlain(std::move(bytes), {}, context);
}

}
