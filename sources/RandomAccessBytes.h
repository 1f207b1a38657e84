#pragma once

#include "platform/File.h"
#include "sources/DataSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zelbo {

// The bytes of a book's storage, read at any offset: an open file, or what
// another source delivers (a member of an archive). The kinds of source are
// probed through it, and a Palm DOC database reads its records through it,
// so that a database inside an archive reads like one in a file.
class RandomAccessBytes {
public:
    // `blockSize` is that of the plain file source takeSource makes.
    static RandomAccessBytes ofFile(std::unique_ptr<File> file, std::uint32_t blockSize);
    // Reads the source a block at a time, keeping the last block read.
    static RandomAccessBytes ofSource(std::unique_ptr<DataSource> source);

    RandomAccessBytes(RandomAccessBytes&&) = default;
    RandomAccessBytes& operator=(RandomAccessBytes&&) = default;

    std::uint64_t length() const { return m_length; }
    // Reads up to `count` bytes at `offset`; fewer only at the end. Read
    // errors throw.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count);

    // The file, when these are a file's bytes; null otherwise. Either take
    // leaves nothing to read.
    std::unique_ptr<File> takeFile();
    // The bytes as a DataSource delivering them as they are: a plain file
    // source over the file, or the source itself.
    std::unique_ptr<DataSource> takeSource();
    // The block size of the sources made from these bytes.
    std::uint32_t blockSize() const { return m_blockSize; }

private:
    RandomAccessBytes() = default;

    std::unique_ptr<File> m_file;
    std::unique_ptr<DataSource> m_source;
    std::uint64_t m_length { 0 };
    std::uint32_t m_blockSize { MinimumBlockSize };
    std::vector<unsigned char> m_block;
    std::uint32_t m_blockStart { 0 };
    std::size_t m_blockLength { 0 };
    bool m_haveBlock { false };
};

}
