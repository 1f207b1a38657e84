/*
 * Feeds the hand-over decoder the empty prefix, short prefixes, half the input and the whole
 * input. A message that decodes completely is then encoded and decoded again, so the encoder's
 * output also goes through the decoder.
 */
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "qt/SingleInstance.h"

namespace zelbo::fuzz {

void fuzzHandOver(const std::uint8_t* data, std::size_t size)
{
    // Bytes arrive in pieces: every prefix is what a receiver may hold.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString commandLine;
    // A length past the end makes left() return the whole array, so short inputs are safe here.
    for (qsizetype length : { qsizetype { 0 }, qsizetype { 3 }, qsizetype { 4 }, bytes.size() / 2, bytes.size() })
        decodeHandOver(bytes.left(length), commandLine);
    if (decodeHandOver(bytes, commandLine) == HandOverStatus::Complete)
        decodeHandOver(encodeHandOver(commandLine), commandLine);
}

}
