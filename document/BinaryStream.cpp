/*
 * Decodes base64 text held in a range of an XmlDocument's runs into bytes, fetching run text only
 * as it is needed. nextCharacter walks the runs, nextGroup packs up to four sextets into
 * m_accumulator, and read hands out its bytes and refills groups until the request is met or the
 * data ends.
 */
#include "document/BinaryStream.h"

#include "document/XmlDocument.h"

namespace zelbo {

namespace {

// Characters outside the base64 alphabet, such as line breaks, give -1 and are skipped.
int sextet(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

}

BinaryStream::BinaryStream(XmlDocument& document, std::uint32_t firstRun, std::uint32_t runCount)
    : m_document(document)
    , m_nextRun(firstRun)
    , m_endRun(firstRun + runCount)
{
}

bool BinaryStream::nextCharacter(char16_t& c)
{
    while (m_position >= m_text.size()) {
        if (m_nextRun >= m_endRun || m_nextRun >= m_document.runCount()
            || !m_document.runText(m_document.run(m_nextRun), m_text))
            return false;
        ++m_nextRun;
        m_position = 0;
    }
    c = m_text[m_position++];
    return true;
}

void BinaryStream::nextGroup()
{
    m_accumulator = 0;
    m_ready = 0;
    m_delivered = 0;
    int sextets = 0;
    while (sextets < 4) {
        char16_t c;
        // Padding '=' or the end of the runs ends the stream after this group.
        if (!nextCharacter(c) || c == u'=') {
            m_ended = true;
            break;
        }
        int value = sextet(c);
        if (value < 0)
            continue;
        m_accumulator = (m_accumulator << 6) | static_cast<std::uint32_t>(value);
        ++sextets;
    }
    // Two sextets hold one byte, three hold two, four hold three.
    m_accumulator <<= 6 * (4 - sextets);
    m_ready = sextets >= 2 ? sextets - 1 : 0;
}

int BinaryStream::read(unsigned char* buffer, int count)
{
    int written = 0;
    while (written < count) {
        if (m_delivered < m_ready) {
            buffer[written++] = static_cast<unsigned char>(m_accumulator >> (16 - 8 * m_delivered));
            ++m_delivered;
            continue;
        }
        if (m_ended)
            break;
        nextGroup();
    }
    return written;
}

std::vector<unsigned char> BinaryStream::readAll()
{
    std::vector<unsigned char> bytes;
    unsigned char block[4096];
    while (int n = read(block, static_cast<int>(sizeof block)))
        bytes.insert(bytes.end(), block, block + n);
    return bytes;
}

}
