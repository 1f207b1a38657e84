#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "dictionary/DicqDictionary.h"
#include "dictionary/DictionaryDocument.h"
#include "dictionary/DictionarySource.h"
#include "encodings/Utf.h"

#include <algorithm>
#include <string>

namespace zelbo::fuzz {

void fuzzDicq(const std::uint8_t* data, std::size_t size)
{
    MemoryFile file(asText(data, size));
    auto dictionary = DicqDictionary::read(file.open(), {});
    if (!dictionary || !dictionary->valid())
        return;
    dictionary->facts();
    dictionary->blockKeysDiffering();
    // The first entries, the last, and lookups of words near and between
    // them, as a tap on a word does.
    const std::int32_t entries = dictionary->entryCount();
    for (std::int32_t entry : { -1, 0, 1, entries / 2, entries - 1, entries }) {
        dictionary->articleText(entry);
        dictionary->entryKey(entry);
        dictionary->lineOfEntry(entry);
    }
    const std::int32_t lines = dictionary->lineCount();
    for (std::int32_t line : { -1, 0, lines / 2, lines - 1, lines })
        dictionary->entryAtLine(line);
    std::int32_t entry = 0;
    int kind = 0;
    for (std::u16string_view word : { std::u16string_view(u"a"), std::u16string_view(u"zzzz"),
             std::u16string_view(u"\u0441\u043B\u043E\u0432\u043E"), std::u16string_view(u"running"), std::u16string_view() })
        dictionary->lookup(word, entry, kind);
    std::u16string tail = utf8ToUtf16(asText(data, std::min<std::size_t>(size, 24)));
    dictionary->lookup(tail, entry, kind);

    // Read as a book, as the reader shows it: the lines of the first pages
    // and of the last, the lines at odd offsets, and a tapped word looked up.
    DictionaryDocument document(std::move(dictionary));
    Paragraph paragraph;
    const std::int32_t count = document.paragraphCount(0);
    for (std::int32_t index = -1; index <= count; ++index) {
        if (index == 200 && count > 400)
            index = count - 200;
        document.getParagraph(paragraph, 0, index);
        document.paragraphLength(0, index);
        document.paragraphStart(0, index);
    }
    const std::int32_t length = document.bodyLength(0);
    for (std::int32_t offset : { -1, 0, length / 2, length - 1, length })
        document.paragraphAt(0, offset);
    Position found;
    document.lookupWord(tail, found);
    document.lookupWord(u"a", found);
}

void fuzzDictionarySources(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const char kind = static_cast<char>(data[0] % 3);
    std::string_view input = asText(data + 1, size - 1);
    ScratchFolder folder;
    const auto base = folder.path() / "words";
    // A piece that starts as gzip is stored compressed, as readers meet it.
    auto dataName = [&](std::string_view piece, const char* plain) {
        return base.string() + (piece.starts_with("\x1F\x8B") ? std::string(plain) + ".dz" : std::string(plain));
    };
    try {
        dictsource::SourceText utf8(65001);
        if (kind == 0) {
            auto pieces = splitInput(input, 2);
            writeFile(base.string() + ".index", pieces[0]);
            writeFile(dataName(pieces[1], ".dict"), pieces[1]);
            dictsource::readDictd(base, utf8);
        } else if (kind == 1) {
            auto pieces = splitInput(input, 4);
            writeFile(base.string() + ".ifo", pieces[0]);
            writeFile(base.string() + (pieces[1].starts_with("\x1F\x8B") ? ".idx.gz" : ".idx"), pieces[1]);
            writeFile(dataName(pieces[2], ".dict"), pieces[2]);
            if (!pieces[3].empty())
                writeFile(base.string() + ".syn", pieces[3]);
            dictsource::readStarDict(base, utf8);
        } else {
            writeFile(base.string() + ".txt", input);
            dictsource::readTabText(base.string() + ".txt", utf8);
        }
    } catch (const dictsource::SourceError&) {
        // Bad input is told apart by this message; that is the point.
    }
}

}
