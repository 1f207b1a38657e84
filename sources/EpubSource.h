#pragma once

#include "sources/DataSource.h"
#include "sources/EpubPackage.h"
#include "sources/RandomAccessBytes.h"
#include "sources/SourceContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelbo {

class ZipArchive;
class ZipEpubMembers;

// An EPUB book as a source: its chapters (the spine's documents, in reading
// order) one after another, each starting on a block boundary so that a
// block never spans two of them (the gap between is line feeds), inflated
// from the archive as they are read. The rest of the book (its package,
// style sheets and pictures) is read by path.
class EpubSource final : public DataSource {
public:
    struct Chapter {
        std::string path;
        std::uint32_t offset { 0 };
        std::uint32_t size { 0 };
    };

    // Whether the bytes are an EPUB's: a ZIP archive whose first member is
    // its media type, or whose directory names a container.
    static bool probe(RandomAccessBytes& bytes);
    // Reads the archive and its package. Nothing, after saying why, for an
    // archive that cannot be read, a package that cannot, a book without
    // chapters and a protected book.
    static std::unique_ptr<EpubSource> open(RandomAccessBytes bytes, const SourceContext& context);

    ~EpubSource() override;

    const EpubPackage& package() const { return m_package; }
    const std::vector<Chapter>& chapters() const { return m_chapters; }

    std::uint32_t size() override { return m_size; }
    std::uint32_t blockSize() const override { return m_blockSize; }
    int readBlock(unsigned char* buffer) override;
    void seekBlock(std::uint32_t position) override { m_position = position; }
    void describe(Message& text) override;
    using DataSource::describe;
    bool readMember(std::string_view path, std::size_t limit, std::string& out) override;

private:
    EpubSource(std::unique_ptr<ZipArchive> archive, std::uint32_t blockSize);
    // Makes `path` the archive's open member; false when it has none such.
    bool openMember(std::string_view path);

    std::unique_ptr<ZipArchive> m_archive;
    std::unique_ptr<ZipEpubMembers> m_members; // over m_archive
    EpubPackage m_package;
    std::vector<Chapter> m_chapters;
    std::uint32_t m_blockSize;
    std::uint32_t m_size { 0 };
    std::uint32_t m_position { 0 };
    std::int64_t m_openChapter { -1 }; // the chapter the archive has open
};

}
