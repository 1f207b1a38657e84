#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo {

class XmlDocument;

// The bytes of a binary object of a FictionBook book: the base64 text of the
// binary's runs, decoded as it is read. Characters outside the base64
// alphabet are skipped; '=' ends the data, as does a run that cannot be read
// back.
class BinaryStream {
public:
    BinaryStream(XmlDocument& document, std::uint32_t firstRun, std::uint32_t runCount);

    // Up to `count` decoded bytes; fewer only when the data has ended.
    int read(unsigned char* buffer, int count);
    // Everything that is left.
    std::vector<unsigned char> readAll();

private:
    bool nextCharacter(char16_t& c);
    // Collects the next group of up to four sextets into the accumulator.
    void nextGroup();

    XmlDocument& m_document;
    std::u16string m_text; // the decoded characters of the current run
    std::size_t m_position { 0 };
    std::uint32_t m_nextRun;
    std::uint32_t m_endRun;
    std::uint32_t m_accumulator { 0 };
    int m_ready { 0 }; // bytes of the current group
    int m_delivered { 0 }; // of which already read
    bool m_ended { false };
};

}
