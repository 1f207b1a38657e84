#include "sources/SourceOpener.h"

#include "sources/ArchivePath.h"
#include "sources/PalmDocSource.h"
#include "sources/PlainFileSource.h"
#include "sources/ZipArchive.h"

#include <array>

namespace zelbo {

namespace {

int probePlain(File&)
{
    // Any file reads as plain bytes, but anything surer wins.
    return 1;
}

std::unique_ptr<DataSource> openPlain(std::unique_ptr<File> file, std::string_view, const SourceContext& context)
{
    return std::make_unique<PlainFileSource>(std::move(file), context.blockSize);
}

int probePalmDoc(File& file)
{
    return isPalmDoc(file) ? 100 : 0;
}

std::unique_ptr<DataSource> openPalmDoc(std::unique_ptr<File> file, std::string_view, const SourceContext& context)
{
    return std::make_unique<PalmDocSource>(std::move(file), context);
}

int probeZip(File&)
{
    // A path that had to be cut to open names a member of an archive, and
    // ZIP is the only kind of archive; reading the directory decides.
    return 1;
}

std::unique_ptr<DataSource> openZipMember(std::unique_ptr<File> file, std::string_view member, const SourceContext& context)
{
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

constexpr std::array<SourceKind, 3> Kinds { {
    { "Plain file", false, probePlain, openPlain },
    { "Palm DOC", false, probePalmDoc, openPalmDoc },
    { "ZIP", true, probeZip, openZipMember },
} };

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
    const bool archive = split.inArchive;
    const SourceKind* best = nullptr;
    int bestScore = 0;
    for (const SourceKind& kind : Kinds) {
        if (kind.isArchive != archive)
            continue;
        int score = kind.probe(*split.file);
        if (score > bestScore) {
            best = &kind;
            bestScore = score;
        }
    }
    if (!best)
        return nullptr;
    return best->open(std::move(split.file), split.inside, context);
}

}
