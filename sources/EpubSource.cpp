/*
 * Recognises EPUB archives and serves a book's spine chapters as one stream of fixed-size blocks.
 * open reads the ZIP directory and the package through ZipEpubMembers, then lays out the chapters
 * at block-aligned offsets in m_chapters. readBlock maps m_position to a chapter and inflates it
 * from the archive member, which it opens on demand. The archive holds one open member at a time,
 * shared by chapter reads and readMember. m_openChapter records which chapter is open, and
 * openMember and readMember reset it to -1 whenever they move the archive.
 */
#include "sources/EpubSource.h"

#include "platform/ErrorReporter.h"
#include "platform/File.h"
#include "sources/EpubArchive.h"
#include "sources/ZipArchive.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zelbo {

namespace {

constexpr std::string_view MediaTypeMember = "mimetype";
constexpr std::string_view EpubMediaType = "application/epub+zip";
constexpr std::string_view ContainerName = "META-INF/container.xml";
// How far from its end the directory of an archive is looked for.
constexpr std::uint64_t DirectoryReach = 256 * 1024;

}

bool EpubSource::probe(RandomAccessBytes& bytes)
{
    // 30 bytes of a ZIP local file header, then room for the name "mimetype" and the 20 bytes of
    // the media type that follow it: 58 bytes in all.
    unsigned char head[30 + MediaTypeMember.size() + EpubMediaType.size()];
    const std::size_t read = bytes.readAt(0, head, sizeof head);
    if (read < 30 || std::memcmp(head, "PK\x03\x04", 4) != 0)
        return false;
    // The media type first, stored, as the format asks.
    const unsigned nameLength = head[26] | (head[27] << 8);
    // Little-endian 16-bit lengths at header offsets 26 and 28. The member's data begins at 30 +
    // name + extra, so only an extra length of 0 puts the media type at head + 38. read == sizeof
    // head makes sure all 58 bytes were there.
    const unsigned extraLength = head[28] | (head[29] << 8);
    if (nameLength == MediaTypeMember.size() && read == sizeof head
        && std::memcmp(head + 30, MediaTypeMember.data(), MediaTypeMember.size()) == 0 && extraLength == 0
        && std::memcmp(head + 30 + nameLength, EpubMediaType.data(), EpubMediaType.size()) == 0)
        return true;
    // Else a container named in the directory at the end.
    const std::uint64_t length = bytes.length();
    // Only the last 256 KiB are searched, or all of a smaller file. Any occurrence of the
    // container's name in those bytes counts; the directory is not parsed.
    const std::uint64_t from = length > DirectoryReach ? length - DirectoryReach : 0;
    std::string tail(static_cast<std::size_t>(length - from), '\0');
    tail.resize(bytes.readAt(from, tail.data(), tail.size()));
    return tail.find(ContainerName) != std::string::npos;
}

EpubSource::EpubSource(std::unique_ptr<ZipArchive> archive, std::uint32_t blockSize)
    : m_archive(std::move(archive))
    , m_blockSize(blockSize)
{
}

// Defined here, where ZipArchive and ZipEpubMembers are complete types. The header only declares
// them, and unique_ptr needs the full type to delete.
EpubSource::~EpubSource() = default;

std::unique_ptr<EpubSource> EpubSource::open(RandomAccessBytes bytes, const SourceContext& context)
{
    std::unique_ptr<File> file = bytes.takeFile();
    // Only bytes backed by a file can be handed to ZipArchive; otherwise the book is refused
    // before any parsing.
    if (!file) {
        reportError(context.reporter, "Can't open an EPUB book inside an archive: extract it first");
        return nullptr;
    }
    auto archive = std::make_unique<ZipArchive>(std::move(file), context);
    if (!archive->readDirectory()) {
        reportError(context.reporter, "Invalid or unsupported ZIP file");
        return nullptr;
    }
    const std::uint32_t blockSize = archive->blockSize();
    std::unique_ptr<EpubSource> source(new EpubSource(std::move(archive), blockSize));
    EpubPackage& package = source->m_package;
    // m_members reads through m_archive, so the archive must be in place first; both live as long
    // as the source.
    source->m_members = std::make_unique<ZipEpubMembers>(*source->m_archive);
    {
        std::string detail;
        switch (readEpubPackage(*source->m_members, package, &detail)) {
        case EpubError::None:
            break;
        case EpubError::Protected:
            reportError(context.reporter, "This book is protected (DRM) and cannot be opened");
            return nullptr;
        case EpubError::NoContainer:
            reportError(context.reporter, "This EPUB book has no container (META-INF/container.xml)");
            return nullptr;
        case EpubError::NoPackage:
            reportError(context.reporter, "This EPUB book's package is missing: %s", detail.c_str());
            return nullptr;
        case EpubError::BadPackage:
            reportError(context.reporter, "This EPUB book's package can't be read: %s", detail.c_str());
            return nullptr;
        case EpubError::NoSpine:
            reportError(context.reporter, "This EPUB book lists no chapters");
            return nullptr;
        }
    }
    // Skipped chapters do not fail the book; only the first one is named.
    if (!package.missing.empty())
        reportError(context.reporter, "A chapter of this EPUB book is missing and is skipped: %s",
            package.missing.front().c_str());

    // Chapters one after another, each from a block boundary; the whole must
    // be counted in 32 bits.
    std::uint64_t offset = 0;
    // Spine indices out of range, members that cannot be opened and empty members are left out, so
    // there may be fewer chapters than spine entries.
    for (std::size_t index : package.spine) {
        if (index >= package.manifest.size())
            continue;
        const std::string& path = package.manifest[index].path;
        if (!source->openMember(path))
            continue;
        const std::uint32_t size = source->m_archive->size();
        if (size == 0)
            continue;
        // Rounds up to a multiple of blockSize. With blocks of 4096, a first chapter of 5000 bytes
        // ends at 5000 and the next starts at 8192. The first chapter always starts at 0.
        offset = (offset + blockSize - 1) / blockSize * blockSize;
        // Checked against INT32_MAX rather than the uint32 range, so every chapter offset and the
        // total stay below 2^31.
        if (offset + size > std::numeric_limits<std::int32_t>::max()) {
            reportError(context.reporter, "Book too large to open: its chapters hold more than 2 GB");
            return nullptr;
        }
        source->m_chapters.push_back(Chapter { path, static_cast<std::uint32_t>(offset), size });
        offset += size;
    }
    source->m_openChapter = -1;
    if (source->m_chapters.empty()) {
        reportError(context.reporter, "This EPUB book lists no chapters");
        return nullptr;
    }
    // The total ends where the last chapter's bytes end; only the gaps between chapters are
    // padded.
    source->m_size = static_cast<std::uint32_t>(offset);
    return source;
}

bool EpubSource::openMember(std::string_view path)
{
    // Reset first: whatever the outcome, the archive no longer holds the chapter it had open.
    m_openChapter = -1;
    const std::optional<std::string> spelled = m_members->archivePath(path);
    if (!spelled)
        return false;
    const std::string_view member(*spelled);
    const auto separator = member.rfind('\\');
    // The spelled path is split at its last '\': OEBPS\text\c1.xhtml gives folder \OEBPS\text and
    // name c1.xhtml, and a member with no '\' gets the folder \.
    const std::string folder = "\\" + std::string(separator == std::string_view::npos ? std::string_view {} : member.substr(0, separator));
    const std::string_view name = separator == std::string_view::npos ? member : member.substr(separator + 1);
    return m_archive->changeDirectory(folder) && m_archive->openMember(name);
}

int EpubSource::readBlock(unsigned char* buffer)
{
    if (m_position >= m_size)
        return 0;
    // upper_bound finds the first chapter starting after m_position. The one before it holds the
    // position, either in its bytes or in the padding after them.
    auto after = std::upper_bound(m_chapters.begin(), m_chapters.end(), m_position,
        [](std::uint32_t position, const Chapter& chapter) { return position < chapter.offset; });
    if (after == m_chapters.begin())
        return 0;
    const auto index = static_cast<std::int64_t>(after - m_chapters.begin()) - 1;
    const Chapter& chapter = m_chapters[static_cast<std::size_t>(index)];
    const std::uint32_t end = after == m_chapters.end() ? m_size : after->offset;
    // A block never crosses into the next chapter. Take blocks of 4096, a chapter at 0 of 5000
    // bytes and the next at 8192: at position 4096, wanted is 4096, and if the member yields 904
    // bytes the other 3192 become line feeds.
    const auto wanted = static_cast<int>(std::min<std::uint32_t>(m_blockSize, end - m_position));
    int filled = 0;
    if (m_position < chapter.offset + chapter.size) {
        // The member is reopened only when another chapter or readMember has moved the archive
        // since.
        if (m_openChapter != index) {
            if (!openMember(chapter.path))
                return 0;
            m_openChapter = index;
        }
        m_archive->seekBlock(m_position - chapter.offset);
        // A negative result from the archive counts as no bytes, so the whole block becomes line
        // feeds. Anything beyond wanted is cut off.
        filled = std::max(m_archive->readBlock(buffer), 0);
        filled = std::min(filled, wanted);
    }
    // Between chapters: line feeds, which no chapter reads.
    std::memset(buffer + filled, '\n', static_cast<std::size_t>(wanted - filled));
    // Advances by the full block even when the member gave fewer bytes, so positions stay in step
    // with the chapter offsets.
    m_position += static_cast<std::uint32_t>(wanted);
    return wanted;
}

void EpubSource::describe(Message& text)
{
    text = { "EPUB" };
}

bool EpubSource::readMember(std::string_view path, std::size_t limit, std::string& out)
{
    // Reading another member leaves the archive on it.
    m_openChapter = -1;
    // No tooLarge flag is asked for, so a missing member and one over limit both give false and an
    // empty out.
    std::optional<std::string> bytes = m_members->read(path, limit);
    if (!bytes) {
        out.clear();
        return false;
    }
    out = std::move(*bytes);
    return true;
}

}
