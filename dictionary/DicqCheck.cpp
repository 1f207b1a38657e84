/*
 * Checks whether a DICq dictionary's stored sort keys agree with the keys this machine makes, by
 * walking every entry in order. For each readable entry it compares the key with the previous
 * readable one for order, then rebuilds a key from the headword on the article's first line and
 * compares that too. The per-block table check is run at the end, after the walk.
 */
#include "dictionary/DicqCheck.h"

#include "dictionary/DicqDictionary.h"
#include "dictionary/DicqFormat.h"
#include "platform/Locale.h"

namespace zelbo {

std::u16string_view headwordOfLine(std::u16string_view line)
{
    // Without a double space find returns npos, and substr then keeps the whole line.
    return line.substr(0, line.find(u"  "));
}

DicqKeyCheck checkDicqKeys(DicqDictionary& dictionary)
{
    DicqKeyCheck check;
    check.entries = dictionary.entryCount();
    std::string previous;
    for (std::int32_t entry = 0; entry < check.entries; ++entry) {
        const std::string key = dictionary.entryKey(entry);
        if (key.empty()) {
            ++check.unreadable;
            continue;
        }
        // Unreadable entries leave `previous` unchanged, so order is checked against the last
        // readable key; an equal key counts as out of order.
        if (entry > 0 && !previous.empty() && dicq::compareKeys(previous, key) >= 0)
            ++check.outOfOrder;
        const std::u16string article = dictionary.articleText(entry);
        const std::u16string_view firstLine = std::u16string_view(article).substr(0, article.find(u'\n'));
        const std::u16string_view headword = headwordOfLine(firstLine);
        if (sortKey(dictionary.locale(), headword) != key) {
            // The post-increment is 0 only for the first mismatch, so just that one is recorded.
            if (check.differing++ == 0) {
                check.firstDiffering = entry;
                check.firstDifferingHeadword = headword;
            }
        }
        previous = key;
    }
    // This loads every block in turn, so it comes after the entry walk.
    check.blockKeysDiffering = dictionary.blockKeysDiffering();
    return check;
}

}
