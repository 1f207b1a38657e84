/*
 * Declares the source that serves one owned File unchanged, with "None" as its description.
 */
#pragma once

#include "platform/File.h"
#include "sources/DataSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelbo {

// An ordinary file delivered as it is.
class PlainFileSource final : public DataSource {
public:
    PlainFileSource(std::unique_ptr<File> file, std::uint32_t blockSize);

    std::uint32_t blockSize() const override { return m_blockSize; }
    std::uint32_t size() override;
    int readBlock(unsigned char* buffer) override;
    void seekBlock(std::uint32_t position) override;
    void describe(Message& text) override { text = { "None" }; }

private:
    std::unique_ptr<File> m_file;
    // Must be a power of two, since seekBlock aligns positions by masking with it.
    std::uint32_t m_blockSize;
    // The start of the block readBlock delivers; only seekBlock changes it.
    std::uint32_t m_position { 0 };
};

}
