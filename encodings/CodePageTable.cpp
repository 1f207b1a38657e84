#include "encodings/CodePageTable.h"

#include "encodings/SingleByteTables.h"
#include "encodings/Utf16Decoder.h"
#include "encodings/Utf8Decoder.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

namespace zelbo {

namespace {

struct CatalogueEntry {
    std::uint32_t codePage;
    const char* name;
    const char* alias1;
    const char* alias2;
    // The ICU converter name where ICU knows the code page by name only; when
    // null, ICU is asked for "windows-N", then "ibm-N".
    const char* converterName;
};

// Every code page the program will offer when the platform can convert it, in
// code page order.
constexpr std::array<CatalogueEntry, 53> Catalogue { {
    { 37, "IBM EBCDIC - U.S./Canada", "IBM037", "cp037", nullptr },
    { 437, "OEM - United States", "IBM437", "cp437", nullptr },
    { 500, "IBM EBCDIC - International", "IBM500", "cp500", nullptr },
    { 737, "OEM - Greek 437G", nullptr, nullptr, nullptr },
    { 775, "OEM - Baltic", "IBM775", "cp775", nullptr },
    { 850, "OEM - Multilingual Latin I", "IBM850", "cp850", nullptr },
    { 852, "OEM - Latin II", "IBM852", "cp852", nullptr },
    { 855, "OEM - Cyrillic", "IBM855", "cp855", nullptr },
    { 857, "OEM - Turkish", "IBM857", "cp857", nullptr },
    { 860, "OEM - Portuguese", "IBM860", "cp860", nullptr },
    { 861, "OEM - Icelandic", "IBM861", "cp861", nullptr },
    { 863, "OEM - Canadian French", "IBM863", "cp863", nullptr },
    { 865, "OEM - Nordic", "IBM865", "cp865", nullptr },
    { 866, "OEM - Russian", "IBM866", "cp866", nullptr },
    { 869, "OEM - Modern Greek", "IBM869", "cp869", nullptr },
    { 874, "ANSI/OEM - Thai", nullptr, nullptr, nullptr },
    { 875, "IBM EBCDIC - Modern Greek", nullptr, nullptr, nullptr },
    { 932, "ANSI/OEM - Japanese Shift-JIS", "Shift_JIS", nullptr, nullptr },
    { 936, "ANSI/OEM - Simplified Chinese GBK", nullptr, nullptr, nullptr },
    { 949, "ANSI/OEM - Korean", nullptr, nullptr, nullptr },
    { 950, "ANSI/OEM - Traditional Chinese Big5", "Big5", nullptr, nullptr },
    { 1026, "IBM EBCDIC - Turkish (Latin-5)", "cp1026", nullptr, nullptr },
    { 1250, "ANSI - Central Europe", "windows-1250", nullptr, nullptr },
    { 1251, "ANSI - Cyrillic", "windows-1251", nullptr, nullptr },
    { 1252, "ANSI - Latin I", "windows-1252", "ISO-8859-1", nullptr },
    { 1253, "ANSI - Greek", "windows-1253", nullptr, nullptr },
    { 1254, "ANSI - Turkish", "windows-1254", nullptr, nullptr },
    { 1255, "ANSI - Hebrew", "windows-1255", nullptr, nullptr },
    { 1256, "ANSI - Arabic", "windows-1256", nullptr, nullptr },
    { 1257, "ANSI - Baltic", "windows-1257", nullptr, nullptr },
    { 1258, "ANSI/OEM - Viet Nam", "windows-1258", nullptr, nullptr },
    { 10000, "MAC - Roman", nullptr, nullptr, "macintosh" },
    { 10006, "MAC - Greek I", nullptr, nullptr, "x-mac-greek" },
    { 10007, "MAC - Cyrillic", nullptr, nullptr, "x-mac-cyrillic" },
    { 10010, "MAC - Romania", nullptr, nullptr, nullptr },
    { 10017, "MAC - Ukraine", nullptr, nullptr, nullptr },
    { 10029, "MAC - Latin II", nullptr, nullptr, "x-mac-ce" },
    { 10079, "MAC - Icelandic", nullptr, nullptr, nullptr },
    { 10081, "MAC - Turkish", nullptr, nullptr, "x-mac-turkish" },
    { 10082, "MAC - Croatia", nullptr, nullptr, nullptr },
    { 20127, "US-ASCII", nullptr, nullptr, "us-ascii" },
    { 20261, "T.61", nullptr, nullptr, nullptr },
    { 20866, "Russian - KOI8", "koi8-r", nullptr, "koi8-r" },
    { 21866, "Ukrainian - KOI8-U", "koi8-u", nullptr, "koi8-u" },
    { 28591, "ISO 8859-1 Latin I", "ISO-8859-1", nullptr, "iso-8859-1" },
    { 28592, "ISO 8859-2 Central Europe", "ISO-8859-2", nullptr, "iso-8859-2" },
    { 28594, "ISO 8859-4 Baltic", "ISO-8859-4", nullptr, "iso-8859-4" },
    { 28595, "ISO 8859-5 Cyrillic", "ISO-8859-5", nullptr, "iso-8859-5" },
    { 28597, "ISO 8859-7 Greek", "ISO-8859-7", nullptr, "iso-8859-7" },
    { 28599, "ISO 8859-9 Latin 5", "ISO-8859-9", nullptr, "iso-8859-9" },
    { 28605, "ISO 8859-15 Latin 9", "ISO-8859-15", nullptr, "iso-8859-15" },
    { 65000, "UTF-7", nullptr, nullptr, "utf-7" },
    { 65001, "UTF-8", nullptr, nullptr, "utf-8" },
} };

constexpr std::uint32_t Utf8CodePage = 65001;
constexpr std::uint32_t CyrillicCodePage = 1251;
// ICU's IBM table of 866 turns the control bytes 0x1A, 0x1C and 0x7F into
// other controls (0x1A, which ends many DOS texts, becomes U+001C); the code
// page's usual mapping keeps them, so the built-in table decodes 866 always.
constexpr std::uint32_t DosCyrillicCodePage = 866;

// Rows added after the catalogue, in the order they came; they follow the
// catalogue's rows so that no stored row index changes meaning.
struct AppendedRow {
    std::uint32_t codePage;
    const char* name;
    CodePageTable::DecoderKind decoder;
};
constexpr AppendedRow AppendedRows[] = {
    { 1200, "UTF-16LE", CodePageTable::DecoderKind::Utf16Le },
    { 1201, "UTF-16BE", CodePageTable::DecoderKind::Utf16Be },
};

const CatalogueEntry* catalogueEntry(std::uint32_t codePage)
{
    auto it = std::lower_bound(Catalogue.begin(), Catalogue.end(), codePage,
        [](const CatalogueEntry& entry, std::uint32_t number) { return entry.codePage < number; });
    return it != Catalogue.end() && it->codePage == codePage ? &*it : nullptr;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPointer = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPointer openNamedConverter(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPointer converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// The platform's converter for a catalogue entry; null when ICU has none.
ConverterPointer openConverter(const CatalogueEntry& entry)
{
    if (entry.converterName)
        return openNamedConverter(entry.converterName);
    if (auto converter = openNamedConverter("windows-" + std::to_string(entry.codePage)))
        return converter;
    return openNamedConverter("ibm-" + std::to_string(entry.codePage));
}

std::optional<std::string> optionalName(const char* text)
{
    if (!text)
        return std::nullopt;
    return std::string(text);
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return left.size() == right.size()
        && std::equal(left.begin(), left.end(), right.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

// ICU's name for the converter of an alias in its alias table, or empty.
std::string aliasTableName(const std::string& alias)
{
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getAlias(alias.c_str(), 0, &status);
    return U_SUCCESS(status) && name ? std::string(name) : std::string();
}

// Runs an ICU converter over the bytes from its reset state. With `out` it
// writes at most `capacity` units there; without, it only counts. ICU refuses
// single calls over 1 GiB, so huge inputs go through in slices, keeping the
// converter's state between them.
std::size_t runConverter(UConverter* converter, const unsigned char* bytes, std::size_t n, char16_t* out,
    std::size_t capacity)
{
    constexpr std::size_t Slice = std::size_t(1) << 28;
    constexpr std::size_t CountChunk = 2048;
    ucnv_resetToUnicode(converter);
    UChar countBuffer[CountChunk];
    const char* source = reinterpret_cast<const char*>(bytes);
    const char* const end = source + n;
    std::size_t written = 0;
    for (;;) {
        const char* sliceEnd = static_cast<std::size_t>(end - source) > Slice ? source + Slice : end;
        const bool flush = sliceEnd == end;
        UChar* target;
        UChar* targetLimit;
        if (out) {
            if (written == capacity)
                break;
            target = out + written;
            targetLimit = target + std::min(capacity - written, Slice);
        } else {
            target = countBuffer;
            targetLimit = countBuffer + CountChunk;
        }
        UChar* const start = target;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, targetLimit, &source, sliceEnd, nullptr, flush, &status);
        written += static_cast<std::size_t>(target - start);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status) || flush)
            break;
    }
    return written;
}

}

struct CodePageTable::Impl {
    struct Entry {
        Row row;
        ConverterPointer converter; // platform rows only
        // ICU's name of the code page, which every alias ICU knows leads to;
        // empty when ICU knows none.
        std::string platformName;
    };

    std::vector<Entry> entries;
    // One per row: an ICU converter carries state, and decoding resets and
    // runs it as one step.
    std::unique_ptr<std::mutex[]> locks;
    int32_t cyrillicFallbackRow { -1 };
    // The catalogue's rows, sorted by code page, come first; the appended
    // rows after them.
    std::size_t sortedCount { 0 };

    const Entry* entry(int32_t index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
            return nullptr;
        return &entries[static_cast<std::size_t>(index)];
    }

    void sortByCodePage()
    {
        std::sort(entries.begin(), entries.end(),
            [](const Entry& left, const Entry& right) { return left.row.codePage < right.row.codePage; });
    }
};

namespace {

bool icuHasEverything(std::uint32_t)
{
    return true;
}

// Paragraphs are at most a few KiB; beyond this decode() counts first rather
// than keep a huge scratch buffer alive.
constexpr std::size_t MaxScratchBytes = std::size_t(1) << 16;

}

std::unique_ptr<CodePageTable> CodePageTable::build()
{
    return build(icuHasEverything);
}

std::unique_ptr<CodePageTable> CodePageTable::build(bool (*platformHas)(std::uint32_t codePage))
{
    auto impl = std::make_unique<Impl>();
    impl->entries.reserve(Catalogue.size() + 1);

    // A code page is installed when ICU opens a converter for it; the
    // predicate can only narrow that, to stand in for a poorer platform.
    for (const auto& catalogued : Catalogue) {
        if (platformHas && !platformHas(catalogued.codePage))
            continue;
        ConverterPointer converter = openConverter(catalogued);
        if (!converter)
            continue;
        Impl::Entry entry;
        entry.row.name = catalogued.name;
        entry.row.alias1 = optionalName(catalogued.alias1);
        entry.row.alias2 = optionalName(catalogued.alias2);
        entry.row.codePage = catalogued.codePage;
        entry.row.decoder = DecoderKind::Platform;
        entry.converter = std::move(converter);
        impl->entries.push_back(std::move(entry));
    }
    impl->sortByCodePage();

    // The built-in code pages are always decodable: their tables go to the
    // platform's rows, or make rows of their own.
    bool added = false;
    for (const auto& builtIn : builtInCodePages()) {
        auto it = std::find_if(impl->entries.begin(), impl->entries.end(),
            [&](const Impl::Entry& entry) { return entry.row.codePage == builtIn.codePage; });
        if (it != impl->entries.end()) {
            it->row.singleByteTable = builtIn.table;
            if (builtIn.codePage == DosCyrillicCodePage) {
                it->row.decoder = DecoderKind::Table;
                it->converter.reset();
            }
            continue;
        }
        const CatalogueEntry* catalogued = catalogueEntry(builtIn.codePage);
        Impl::Entry entry;
        entry.row.name = catalogued->name;
        entry.row.alias1 = optionalName(catalogued->alias1);
        entry.row.alias2 = optionalName(catalogued->alias2);
        entry.row.codePage = builtIn.codePage;
        entry.row.decoder = DecoderKind::Table;
        entry.row.singleByteTable = builtIn.table;
        impl->entries.push_back(std::move(entry));
        added = true;
    }
    if (std::none_of(impl->entries.begin(), impl->entries.end(),
            [](const Impl::Entry& entry) { return entry.row.codePage == Utf8CodePage; })) {
        Impl::Entry entry;
        entry.row.name = "UTF-8";
        entry.row.codePage = Utf8CodePage;
        entry.row.decoder = DecoderKind::Utf8;
        impl->entries.push_back(std::move(entry));
        added = true;
    }
    if (added)
        impl->sortByCodePage();
    impl->sortedCount = impl->entries.size();
    for (const auto& appended : AppendedRows) {
        Impl::Entry entry;
        entry.row.name = appended.name;
        entry.row.codePage = appended.codePage;
        entry.row.decoder = appended.decoder;
        impl->entries.push_back(std::move(entry));
    }

    for (Impl::Entry& entry : impl->entries) {
        UErrorCode status = U_ZERO_ERROR;
        if (entry.converter)
            entry.platformName = ucnv_getName(entry.converter.get(), &status);
        if (U_FAILURE(status))
            entry.platformName.clear();
        const std::string number = std::to_string(entry.row.codePage);
        for (const std::optional<std::string>& name : { entry.row.alias1, entry.row.alias2,
                 std::optional<std::string>(entry.row.name), std::optional<std::string>("windows-" + number),
                 std::optional<std::string>("ibm-" + number) }) {
            if (entry.platformName.empty() && name)
                entry.platformName = aliasTableName(*name);
        }
    }

    impl->locks = std::make_unique<std::mutex[]>(impl->entries.size());
    auto table = std::unique_ptr<CodePageTable>(new CodePageTable(std::move(impl)));
    table->m_impl->cyrillicFallbackRow = table->indexOfCodePage(CyrillicCodePage);
    return table;
}

CodePageTable::CodePageTable(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

CodePageTable::~CodePageTable() = default;

int32_t CodePageTable::rowCount() const
{
    return static_cast<int32_t>(m_impl->entries.size());
}

const CodePageTable::Row* CodePageTable::row(int32_t index) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    return entry ? &entry->row : nullptr;
}

std::optional<std::string_view> CodePageTable::nameOf(int32_t index) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry)
        return std::nullopt;
    return std::string_view(entry->row.name);
}

int32_t CodePageTable::indexOfCodePage(std::uint32_t number) const
{
    const auto& entries = m_impl->entries;
    const auto sortedEnd = entries.begin() + static_cast<std::ptrdiff_t>(m_impl->sortedCount);
    auto it = std::lower_bound(entries.begin(), sortedEnd, number,
        [](const Impl::Entry& entry, std::uint32_t wanted) { return entry.row.codePage < wanted; });
    if (it == sortedEnd || it->row.codePage != number)
        it = std::find_if(sortedEnd, entries.end(), [&](const Impl::Entry& entry) { return entry.row.codePage == number; });
    if (it == entries.end())
        return -1;
    return static_cast<int32_t>(it - entries.begin());
}

int32_t CodePageTable::indexOfName(std::string_view text) const
{
    const auto& entries = m_impl->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Row& row = entries[i].row;
        if (equalsIgnoringAsciiCase(row.name, text) || (row.alias1 && equalsIgnoringAsciiCase(*row.alias1, text))
            || (row.alias2 && equalsIgnoringAsciiCase(*row.alias2, text)))
            return static_cast<int32_t>(i);
    }
    const std::string platform = platformEncodingName(text);
    if (platform.empty())
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].platformName == platform)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const char16_t* CodePageTable::singleByteTable(int32_t index) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    return entry ? entry->row.singleByteTable : nullptr;
}

bool CodePageTable::byteMap(int32_t index, char16_t (&map)[256]) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry)
        return false;
    if (const char16_t* table = entry->row.singleByteTable) {
        std::copy(table, table + 256, map);
        return true;
    }
    if (entry->row.decoder != DecoderKind::Platform || !entry->converter)
        return false;
    std::lock_guard guard(m_impl->locks[static_cast<std::size_t>(index)]);
    UConverter* converter = entry->converter.get();
    if (ucnv_getMaxCharSize(converter) != 1)
        return false;
    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        char16_t units[2] = { 0xFFFD, 0 };
        // A byte the code page leaves undefined, or one that stands for a
        // character outside the Basic Multilingual Plane, maps to U+FFFD.
        if (runConverter(converter, &value, 1, units, 2) != 1)
            units[0] = 0xFFFD;
        map[byte] = units[0];
    }
    return true;
}

int32_t CodePageTable::cyrillicFallbackRow() const
{
    return m_impl->cyrillicFallbackRow;
}

std::size_t CodePageTable::countUnits(int32_t index, const unsigned char* bytes, std::size_t n) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry || n == 0)
        return 0;
    switch (entry->row.decoder) {
    case DecoderKind::Table:
        return n;
    case DecoderKind::Utf8:
        return countUtf8Units(bytes, n);
    case DecoderKind::Utf16Le:
    case DecoderKind::Utf16Be:
        return countUtf16Units(bytes, n);
    case DecoderKind::Platform:
        break;
    }
    std::lock_guard guard(m_impl->locks[static_cast<std::size_t>(index)]);
    return runConverter(entry->converter.get(), bytes, n, nullptr, 0);
}

std::size_t CodePageTable::convert(int32_t index, const unsigned char* bytes, std::size_t n, char16_t* out,
    std::size_t capacity) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry || n == 0 || capacity == 0)
        return 0;
    switch (entry->row.decoder) {
    case DecoderKind::Table: {
        const std::size_t count = std::min(n, capacity);
        const char16_t* table = entry->row.singleByteTable;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = table[bytes[i]];
        return count;
    }
    case DecoderKind::Utf8:
        return convertUtf8(bytes, n, out, capacity);
    case DecoderKind::Utf16Le:
    case DecoderKind::Utf16Be:
        return convertUtf16(bytes, n, entry->row.decoder == DecoderKind::Utf16Be, out, capacity);
    case DecoderKind::Platform:
        break;
    }
    std::lock_guard guard(m_impl->locks[static_cast<std::size_t>(index)]);
    return runConverter(entry->converter.get(), bytes, n, out, capacity);
}

SharedArray<char16_t> CodePageTable::decode(int32_t index, const unsigned char* bytes, std::size_t n) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry || n == 0)
        return {};
    if (entry->row.decoder == DecoderKind::Utf8 && n <= MaxScratchBytes) {
        // Every unit consumes at least one byte, so n units of scratch always
        // suffice: one walk instead of counting and converting.
        thread_local std::vector<char16_t> scratch;
        if (scratch.size() < n)
            scratch.resize(n);
        const std::size_t written = convertUtf8(bytes, n, scratch.data(), n);
        return SharedArray<char16_t>::copyOf(std::span<const char16_t>(scratch.data(), written));
    }
    if (entry->row.decoder == DecoderKind::Platform && n <= MaxScratchBytes) {
        // A paragraph converts once into scratch space and is copied out at
        // its exact size: cheaper than running the converter twice. Every
        // converter gives at most a unit per byte (plus one for a cut-off
        // tail) for all but exotic mappings; those come back full and take
        // the counting path below.
        thread_local std::vector<char16_t> scratch;
        const std::size_t capacity = n + 16;
        if (scratch.size() < capacity)
            scratch.resize(capacity);
        std::size_t written;
        {
            std::lock_guard guard(m_impl->locks[static_cast<std::size_t>(index)]);
            written = runConverter(entry->converter.get(), bytes, n, scratch.data(), capacity);
        }
        if (written < capacity)
            return SharedArray<char16_t>::copyOf(std::span<const char16_t>(scratch.data(), written));
    }
    // Counting and converting walk the same bytes from the same state, so the
    // array is filled exactly.
    SharedArray<char16_t> text(countUnits(index, bytes, n));
    convert(index, bytes, n, text.data(), text.size());
    return text;
}

namespace {

// The bytes of the UTF-8 sequence that the end of `bytes` cuts off: a lead
// byte among the last three whose sequence does not fit. Stray bytes and
// complete sequences leave nothing.
std::size_t incompleteUtf8Tail(const unsigned char* bytes, std::size_t n)
{
    for (std::size_t back = 1; back <= std::min<std::size_t>(n, 4); ++back) {
        const unsigned char byte = bytes[n - back];
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}

std::size_t CodePageTable::incompleteTail(int32_t index, const unsigned char* bytes, std::size_t n) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry || n == 0)
        return 0;
    switch (entry->row.decoder) {
    case DecoderKind::Table:
        return 0;
    case DecoderKind::Utf8:
        return incompleteUtf8Tail(bytes, n);
    case DecoderKind::Utf16Le:
    case DecoderKind::Utf16Be:
        return incompleteUtf16Tail(bytes, n, entry->row.decoder == DecoderKind::Utf16Be);
    case DecoderKind::Platform:
        break;
    }
    if (entry->row.codePage == Utf8CodePage)
        return incompleteUtf8Tail(bytes, n);
    std::lock_guard guard(m_impl->locks[static_cast<std::size_t>(index)]);
    UConverter* converter = entry->converter.get();
    if (ucnv_getMaxCharSize(converter) == 1)
        return 0;
    // Whatever the converter holds back, waiting for more input, is the
    // unfinished character.
    ucnv_resetToUnicode(converter);
    thread_local std::vector<char16_t> scratch;
    if (scratch.size() < n + 16)
        scratch.resize(n + 16);
    UChar* target = scratch.data();
    const char* source = reinterpret_cast<const char*>(bytes);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, scratch.data() + scratch.size(), &source, source + n, nullptr, false, &status);
    if (U_FAILURE(status))
        return 0;
    const int32_t pending = ucnv_toUCountPending(converter, &status);
    ucnv_resetToUnicode(converter);
    if (U_FAILURE(status) || pending <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(pending), n);
}

std::size_t CodePageTable::byteOrderMark(int32_t index, const unsigned char* bytes, std::size_t n) const
{
    const Impl::Entry* entry = m_impl->entry(index);
    if (!entry)
        return 0;
    switch (entry->row.codePage) {
    case Utf8CodePage:
        return n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    case 1200:
        return n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    case 1201:
        return n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF ? 2 : 0;
    default:
        return 0;
    }
}

std::string platformEncodingName(std::string_view text)
{
    // Names are short words; anything else is no encoding's name.
    constexpr std::size_t LongestName = 64;
    if (text.empty() || text.size() > LongestName || text.find('\0') != std::string_view::npos)
        return {};
    std::string name(text);
    if (std::string found = aliasTableName(name); !found.empty())
        return found;
    // Spellings seen in books that the alias table lacks: a private "x-"
    // prefix, and "win" for "windows" ("win-1251", "Win1251").
    if (name.size() > 2 && equalsIgnoringAsciiCase(name.substr(0, 2), "x-")) {
        if (std::string found = aliasTableName(name.substr(2)); !found.empty())
            return found;
    }
    if (name.size() > 3 && equalsIgnoringAsciiCase(name.substr(0, 3), "win")) {
        std::size_t digits = 3;
        while (digits < name.size() && (name[digits] == '-' || name[digits] == '_' || name[digits] == ' '))
            ++digits;
        const std::string number = name.substr(digits);
        if (!number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return aliasTableName("windows-" + number);
    }
    return {};
}

const CodePageTable& codePageTable()
{
    static const std::unique_ptr<CodePageTable> table = CodePageTable::build();
    return *table;
}

}
