#pragma once

#include "sources/DataSource.h"

#include <cstdint>
#include <memory>

namespace zelbo {

// The first bytes of another source as a source of their own: a bounded
// sample of a book that reads like a book cut short there. The limit is
// rounded up to a whole block, so every block but the last is the inner
// source's block unchanged.
class PrefixSource final : public DataSource {
public:
    PrefixSource(std::unique_ptr<DataSource> source, std::uint32_t limit);

    std::uint32_t size() override;
    std::uint32_t blockSize() const override { return m_source->blockSize(); }
    int readBlock(unsigned char* buffer) override;
    void seekBlock(std::uint32_t position) override;
    void describe(Message& text) override { m_source->describe(text); }
    using DataSource::describe;

    // The inner source's own size.
    std::uint32_t wholeSize() { return m_source->size(); }

private:
    std::unique_ptr<DataSource> m_source;
    std::uint32_t m_limit;
    std::uint32_t m_position { 0 };
};

}
