/*
 * Runs code-page detection, every row of the code-page table and the UTF helpers over the input;
 * no result is checked, so the target passes whenever every call returns.
 */
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "encodings/CodePageTable.h"
#include "encodings/EncodingDetection.h"
#include "encodings/Utf.h"

#include <algorithm>
#include <vector>

namespace zelbo::fuzz {

void fuzzEncodings(const std::uint8_t* data, std::size_t size)
{
    detectCodePage(data, std::min(size, EncodingDetectionBytes));
    const CodePageTable& table = codePageTable();
    detectEncoding(table, data, size);

    // Every decoder over the first bytes, as a whole and cut in two where a
    // block boundary may fall.
    const std::size_t n = std::min<std::size_t>(size, 4096);
    std::vector<char16_t> units;
    // The rows run from one below the first to one past the last, so out-of-range rows are tried
    // alongside each real one.
    for (std::int32_t row = -1; row <= table.rowCount(); ++row) {
        const std::size_t count = table.countUnits(row, data, n);
        // count + 1 units give the first conversion room to spare; the second conversion gets only
        // half the count, so a buffer that is too small is also tried.
        units.assign(count + 1, u'\0');
        table.convert(row, data, n, units.data(), units.size());
        table.convert(row, data, n, units.data(), count / 2);
        SharedArray<char16_t> decoded = table.decode(row, data, n);
        // Decoding stops short of the incomplete tail of the first half, as a reader would stop
        // where a block ends.
        const std::size_t tail = table.incompleteTail(row, data, n / 2);
        table.decode(row, data, n / 2 - tail);
        table.byteOrderMark(row, data, n);
        table.nameOf(row);
    }

    std::string_view text = asText(data, n);
    wellFormedUtf8Prefix(text);
    std::u16string wide = utf8ToUtf16(text);
    utf16ToUtf8(wide);
    // units still holds the last row's output; the spare slot at the end is left out.
    std::u16string_view raw(reinterpret_cast<const char16_t*>(units.data()), units.empty() ? 0 : units.size() - 1);
    utf16ToUtf8(raw);
    table.indexOfName(text.substr(0, 32));
}

}
