#include "reading/FileState.h"

#include "encodings/Utf.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"
#include "sources/ArchivePath.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace zelbo {

namespace {

constexpr std::string_view Section = settings::section::Bookmarks;

// FILETIME of 1970-01-01: 100 ns units since 1601-01-01.
constexpr std::int64_t UnixEpochFileTime = 116444736000000000;

// A small scanner for the stored texts. Numbers read like "%d" and "%u"
// (leading white space skipped, the value must fit); the text after the
// numbers is taken whole, so paths and titles keep their commas and spaces.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : m_text(text)
    {
    }

    bool int32(std::int32_t& out) { return number(out, true); }
    bool uint32(std::uint32_t& out) { return number(out, false); }
    bool comma()
    {
        if (m_text.empty() || m_text.front() != ',')
            return false;
        m_text.remove_prefix(1);
        return true;
    }
    std::string_view rest() const { return m_text; }

private:
    template<typename Number>
    bool number(Number& out, bool allowMinus)
    {
        std::size_t i = 0;
        while (i < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[i])))
            ++i;
        bool negative = false;
        if (i < m_text.size() && (m_text[i] == '+' || (allowMinus && m_text[i] == '-')))
            negative = m_text[i++] == '-';
        std::size_t digits = i;
        std::int64_t value = 0;
        while (i < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[i]))) {
            value = value * 10 + (m_text[i] - '0');
            if (value > std::int64_t { std::numeric_limits<std::uint32_t>::max() } + 1)
                return false;
            ++i;
        }
        if (i == digits)
            return false;
        if (negative)
            value = -value;
        if (value < std::numeric_limits<Number>::min() || value > std::numeric_limits<Number>::max())
            return false;
        out = static_cast<Number>(value);
        m_text.remove_prefix(i);
        return true;
    }

    std::string_view m_text;
};

// "%d,%d,%u,%u,%s": the per-file value.
struct FileValue {
    std::int32_t format { -1 };
    std::int32_t encoding { -1 };
    std::uint64_t stamp { 0 };
    std::optional<std::string_view> path; // present only when a non-empty path follows
};

// The value when its first four fields are there.
std::optional<FileValue> parseFileValue(std::string_view text)
{
    Scanner scanner(text);
    FileValue value;
    std::uint32_t low = 0, high = 0;
    if (!(scanner.int32(value.format) && scanner.comma() && scanner.int32(value.encoding) && scanner.comma()
            && scanner.uint32(low) && scanner.comma() && scanner.uint32(high)))
        return std::nullopt;
    value.stamp = (std::uint64_t { high } << 32) | low;
    if (scanner.comma() && !scanner.rest().empty())
        value.path = scanner.rest();
    return value;
}

std::string formatFileValue(std::int32_t format, std::int32_t encoding, std::uint64_t stamp, std::string_view path)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d,%d,%u,%u,", format, encoding, static_cast<unsigned>(stamp & 0xFFFFFFFF),
        static_cast<unsigned>(stamp >> 32));
    return numbers + std::string(path);
}

std::string formatPosition(const Position& position)
{
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", position.paragraph, position.offset, position.body);
    return text;
}

// What one stored bookmark may cost: its value is read up to 64 KiB, cut
// between characters. A bookmark's title is a few words the reader took from
// the page or the user typed; even a whole paragraph fits many times over.
constexpr std::size_t MaxBookmarkValueBytes = 65536;

std::string_view boundedValue(std::string_view text)
{
    if (text.size() <= MaxBookmarkValueBytes)
        return text;
    std::size_t cut = MaxBookmarkValueBytes;
    while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return text.substr(0, cut);
}

// A bookmark value: "%d,%d,%d,%s", or the older "%d,%d,%s" with body 0. The
// title is the rest of the text, which may be empty.
std::optional<ContentsEntry> parseBookmark(std::string_view text)
{
    ContentsEntry entry;
    Scanner full(text);
    if (full.int32(entry.position.paragraph) && full.comma() && full.int32(entry.position.offset) && full.comma()
        && full.int32(entry.position.body) && full.comma()) {
        entry.title = utf8ToUtf16(full.rest());
        return entry;
    }
    entry.position = {};
    Scanner old(text);
    if (old.int32(entry.position.paragraph) && old.comma() && old.int32(entry.position.offset) && old.comma()) {
        entry.title = utf8ToUtf16(old.rest());
        return entry;
    }
    return std::nullopt;
}

struct StoredFile {
    std::string name;
    std::uint64_t stamp;
    std::string path;
};

// The section's per-file values; with `needPath`, only those naming a path.
std::vector<StoredFile> storedFiles(const SettingsStore& store, bool needPath)
{
    std::vector<StoredFile> files;
    for (auto& value : store.values(Section)) {
        if (value.type != SettingsValue::Type::String)
            continue;
        auto parsed = parseFileValue(value.string);
        if (!parsed || (needPath && !parsed->path))
            continue;
        files.push_back({ value.name, parsed->stamp, parsed->path ? std::string(*parsed->path) : std::string() });
    }
    // Newest first; equal stamps keep the order they were found in.
    std::stable_sort(files.begin(), files.end(), [](const StoredFile& a, const StoredFile& b) { return a.stamp > b.stamp; });
    return files;
}

}

FileState::FileState(std::string_view path, SettingsStore& store)
    : m_store(&store)
    , m_path(bookStatePath(path))
{
    auto cut = m_path.find_last_of("\\/");
    m_fileName = cut == std::string::npos ? m_path : m_path.substr(cut + 1);
    if (!isStored())
        return;
    m_name = escape(m_path);
    std::optional<std::string> text = m_store->readString(Section, m_name);
    if (!text) {
        // A state kept by an earlier version under the file name alone is
        // this book's only when it names this book's path: the same name in
        // another folder shared it, and the path is of the book read last.
        std::string legacy = legacyName(m_fileName);
        if (legacy != m_name) {
            if (auto older = m_store->readString(Section, legacy)) {
                auto value = parseFileValue(*older);
                if (value && value->path && bookStatePath(*value->path) == m_path) {
                    text = std::move(older);
                    m_legacyName = std::move(legacy);
                }
            }
        }
    }
    if (text) {
        if (auto value = parseFileValue(*text)) {
            m_savedFormat = value->format;
            m_savedEncoding = value->encoding;
        }
    }
}

FileState::~FileState()
{
    try {
        saveValue();
    } catch (...) {
        // Out of memory while closing: the state of this session is lost,
        // the stored one stays as it was.
    }
}

bool FileState::isStored() const
{
    return !m_fileName.empty() && m_path != EmptyBookName;
}

std::string FileState::subkey() const
{
    return std::string(Section) + '\\' + m_name;
}

namespace {

void appendEscaped(std::string& out, unsigned char byte)
{
    char code[8];
    std::snprintf(code, sizeof code, "%%%04X", static_cast<unsigned>(byte));
    out += code;
}

}

std::string FileState::escape(std::string_view path)
{
    std::string escaped;
    escaped.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        const auto lead = static_cast<unsigned char>(path[i]);
        if (lead < 0x80) {
            const bool keep = lead != '%' && lead != '/' && lead != '\\' && !(lead >= 'A' && lead <= 'Z');
            if (keep)
                escaped += static_cast<char>(lead);
            else
                appendEscaped(escaped, lead);
            ++i;
            continue;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(path.data()) + i;
        const Utf8Sequence sequence = readUtf8Sequence(bytes, path.size() - i);
        const std::string_view character = path.substr(i, sequence.length);
        // Kept as it is only when the store's folding leaves it so: the
        // name then differs from any other in the same bytes, never in case.
        if (sequence.kind == Utf8Sequence::Kind::WellFormed && foldSettingsName(character) == character) {
            escaped += character;
        } else {
            for (char c : character)
                appendEscaped(escaped, static_cast<unsigned char>(c));
        }
        i += sequence.length;
    }
    return escaped;
}

std::string FileState::legacyName(std::string_view fileName)
{
    std::string escaped;
    escaped.reserve(fileName.size());
    for (char c : fileName) {
        if (c == '%' || c == '/' || c == '\\')
            appendEscaped(escaped, static_cast<unsigned char>(c));
        else
            escaped += c;
    }
    return escaped;
}

std::uint64_t FileState::localFileTime(std::chrono::system_clock::time_point moment)
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    auto ticks = std::chrono::floor<Ticks>(moment.time_since_epoch()).count();
    return static_cast<std::uint64_t>(ticks + UnixEpochFileTime + utcOffsetAt(moment) * 10000000);
}

void FileState::loadBookmarks()
{
    if (!isStored())
        return;
    // One read of the whole subkey; the values are then taken by name.
    auto values = m_store->values(m_legacyName ? std::string(Section) + '\\' + *m_legacyName : subkey());
    if (values.empty())
        return;
    std::unordered_map<std::string, const SettingsValue*> byName;
    for (const auto& value : values)
        byName.emplace(foldSettingsName(value.name), &value);
    auto stringNamed = [&](const std::string& name) -> const std::string* {
        auto it = byName.find(name);
        return it == byName.end() || it->second->type != SettingsValue::Type::String ? nullptr : &it->second->string;
    };
    if (const auto* text = stringNamed("")) {
        Scanner scanner(*text);
        Position position;
        if (scanner.int32(position.paragraph) && scanner.comma() && scanner.int32(position.offset)) {
            if (!(scanner.comma() && scanner.int32(position.body)))
                position.body = 0;
            setPosition(position);
        }
    }
    // Parsed in stored order, then sorted and merged in one pass, which
    // places them as addEntry would: inserting each at its place would move
    // the whole list for every bookmark.
    std::vector<ContentsEntry> bookmarks;
    for (int n = 0;; ++n) {
        const auto* text = stringNamed(std::to_string(n));
        if (!text)
            break;
        if (auto bookmark = parseBookmark(boundedValue(*text))) {
            bookmark->flags = ContentsFlag::Bookmark;
            bookmark->level = -1;
            bookmarks.push_back(std::move(*bookmark));
        }
    }
    if (bookmarks.empty())
        return;
    // At one position the newest comes first, as addEntry places it.
    std::reverse(bookmarks.begin(), bookmarks.end());
    std::stable_sort(bookmarks.begin(), bookmarks.end(),
        [](const ContentsEntry& a, const ContentsEntry& b) { return a.position < b.position; });
    // Where addEntry would put each: after the entries before its position
    // and the sections at it, before the bookmarks at it.
    std::vector<ContentsEntry> merged;
    merged.reserve(m_entries.size() + bookmarks.size());
    auto existing = m_entries.begin();
    for (auto& bookmark : bookmarks) {
        while (existing != m_entries.end()
            && (existing->position < bookmark.position
                || (existing->position == bookmark.position && !existing->isBookmark())))
            merged.push_back(std::move(*existing++));
        merged.push_back(std::move(bookmark));
    }
    std::move(existing, m_entries.end(), std::back_inserter(merged));
    m_entries = std::move(merged);
    m_bookmarkCount += static_cast<std::int32_t>(bookmarks.size());
    m_topLevelCount += static_cast<std::int32_t>(bookmarks.size());
    m_dirty = true;
    m_positionOnly = false;
}

void FileState::setPosition(const Position& position)
{
    if (position != m_position) {
        m_position = position;
        if (!m_dirty && m_valueWritten)
            m_positionOnly = true;
        m_dirty = true;
    }
}

void FileState::setSavedFormat(std::int32_t format)
{
    if (format != m_savedFormat) {
        m_savedFormat = format;
        m_dirty = true;
        m_positionOnly = false;
    }
}

void FileState::setSavedEncoding(std::int32_t encoding)
{
    if (encoding != m_savedEncoding) {
        m_savedEncoding = encoding;
        m_dirty = true;
        m_positionOnly = false;
    }
}

bool FileState::saveValue()
{
    if (!m_dirty || !isStored())
        return false;
    // Stamps of this process only grow, so two saves in a row order as they
    // happened even within one clock tick.
    static std::atomic<std::uint64_t> lastStamp { 0 };
    auto stamp = localFileTime(std::chrono::system_clock::now());
    auto previous = lastStamp.load();
    do {
        stamp = std::max(stamp, previous + 1);
    } while (!lastStamp.compare_exchange_weak(previous, stamp));
    if (m_legacyName)
        moveLegacyState();
    m_store->writeString(Section, m_name, formatFileValue(m_savedFormat, m_savedEncoding, stamp, m_path));
    m_dirty = false;
    m_positionOnly = false;
    m_valueWritten = true;
    return true;
}

void FileState::moveLegacyState()
{
    // The bookmarks first, then the value under the new name, and only then
    // is the old state removed: a crash in between leaves a state under
    // each name, and the new one is read from then on.
    const std::string legacySubkey = std::string(Section) + '\\' + *m_legacyName;
    if (m_store->sectionExists(legacySubkey))
        m_store->replaceSection(subkey(), m_store->values(legacySubkey));
    m_store->deleteSection(legacySubkey);
    m_store->deleteValue(Section, *m_legacyName);
    m_legacyName.reset();
}

bool FileState::save()
{
    if (!m_dirty || !isStored())
        return false;
    if (m_positionOnly) {
        m_store->writeValue(subkey(), { "", SettingsValue::Type::String, 0, formatPosition(m_position) });
        m_dirty = false;
        m_positionOnly = false;
        return true;
    }
    saveValue();
    saveBookmarks();
    return true;
}

void FileState::saveBookmarks()
{
    if (!isStored())
        return;
    std::vector<SettingsValue> values;
    values.push_back({ "", SettingsValue::Type::String, 0, formatPosition(m_position) });
    int number = 0;
    for (const auto& entry : m_entries) {
        if (!entry.isBookmark())
            continue;
        values.push_back({ std::to_string(number++), SettingsValue::Type::String, 0,
            formatPosition(entry.position) + ',' + utf16ToUtf8(entry.title) });
    }
    m_store->replaceSection(subkey(), values);
}

int FileState::addEntry(std::int32_t titleParagraph, std::int32_t titleParagraphCount, std::int32_t titleBody,
    std::u16string_view title, const Position& position, std::uint32_t flags, std::int32_t level)
{
    ContentsEntry entry;
    entry.title = title;
    entry.position = position;
    entry.titleParagraph = titleParagraph;
    entry.titleParagraphCount = titleParagraphCount;
    entry.titleBody = titleBody;
    entry.flags = flags;
    entry.level = level;
    int index = findEntry(position, FindMode::InsertionPoint);
    m_entries.insert(m_entries.begin() + index, std::move(entry));
    m_dirty = true;
    m_positionOnly = false;
    if (flags & ContentsFlag::Bookmark) {
        ++m_bookmarkCount;
        ++m_topLevelCount;
    } else if (level == 0) {
        ++m_topLevelCount;
    }
    return index;
}

int FileState::renumber()
{
    int lowest = -1;
    for (const auto& entry : m_entries) {
        if (!entry.isBookmark() && (lowest < 0 || entry.level < lowest))
            lowest = entry.level;
    }
    // With no sections the lowest is -1 and nothing shifts.
    int shift = lowest < 0 ? 0 : lowest;
    m_bookmarkCount = 0;
    m_topLevelCount = 0;
    for (auto& entry : m_entries) {
        if (entry.isBookmark()) {
            ++m_bookmarkCount;
            ++m_topLevelCount;
        } else {
            entry.level -= shift;
            if (entry.level == 0)
                ++m_topLevelCount;
        }
    }
    return lowest;
}

int FileState::findEntry(const Position& position, FindMode mode) const
{
    const int count = entryCount();
    int lo = 0;
    int hi = count - 1;
    int mid = 0;
    bool found = false;
    while (hi >= lo) {
        mid = lo + (hi - lo) / 2;
        auto order = position <=> m_entries[static_cast<std::size_t>(mid)].position;
        if (order < 0) {
            hi = mid - 1;
        } else if (order > 0) {
            lo = mid + 1;
        } else {
            found = true;
            break;
        }
    }
    auto isBookmark = [&](int i) { return m_entries[static_cast<std::size_t>(i)].isBookmark(); };
    auto firstSectionFrom = [&](int i) {
        while (i < count && isBookmark(i))
            ++i;
        return i;
    };
    auto nearestBookmarkAtOrBefore = [&](int i) {
        for (; i >= 0; --i) {
            if (isBookmark(i))
                return i;
        }
        return -1;
    };
    switch (mode) {
    case FindMode::ContentsAtOrBefore: {
        int i = found ? mid : hi;
        while (i > 0 && isBookmark(i))
            --i;
        return std::max(i, 0);
    }
    case FindMode::ContentsAtOrAfter:
        return firstSectionFrom(found ? mid : lo);
    case FindMode::AtOrBefore:
        return found ? mid : std::max(hi, 0);
    case FindMode::LowerBound:
        return found ? mid : lo;
    case FindMode::InsertionPoint: {
        if (!found)
            return lo;
        int i = mid;
        while (i < count && m_entries[static_cast<std::size_t>(i)].position == position) {
            if (isBookmark(i))
                return i;
            ++i;
        }
        return i;
    }
    case FindMode::BookmarkAtOrBefore:
        return nearestBookmarkAtOrBefore(found ? mid : hi);
    }
    return 0;
}

bool FileState::firstBookmarkBetween(const Position& from, const Position& to, Position& first) const
{
    if (m_bookmarkCount == 0)
        return false;
    for (int i = findEntry(from, FindMode::LowerBound); i < entryCount(); ++i) {
        const auto& entry = m_entries[static_cast<std::size_t>(i)];
        if (!(entry.position < to))
            break;
        if (entry.isBookmark()) {
            first = entry.position;
            return true;
        }
    }
    return false;
}

bool FileState::bookmarkBetween(const Position& from, const Position& to) const
{
    Position ignored;
    return firstBookmarkBetween(from, to, ignored);
}

std::u16string FileState::entryTitle(int index, ParagraphTextSource* book) const
{
    if (index < 0 || index >= entryCount())
        return {};
    const auto& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.isBookmark())
        return (entry.flags & ContentsFlag::PendingTitle) ? entry.pendingTitle : entry.title;
    if (!entry.title.empty())
        return entry.title;
    std::u16string text;
    if (book) {
        for (std::int32_t i = 0; i < entry.titleParagraphCount; ++i) {
            if (i > 0)
                text += u' ';
            text += book->paragraphText(entry.titleBody, entry.titleParagraph + i);
        }
    }
    return text;
}

Position FileState::entryPosition(int index) const
{
    if (index < 0 || index >= entryCount())
        return {};
    return m_entries[static_cast<std::size_t>(index)].position;
}

void FileState::renameBookmark(int index, std::u16string_view text)
{
    if (index < 0 || index >= entryCount())
        return;
    auto& entry = m_entries[static_cast<std::size_t>(index)];
    if (!entry.isBookmark())
        return;
    entry.pendingTitle = text;
    entry.flags |= ContentsFlag::PendingTitle;
}

void FileState::markForDeletion(int index)
{
    if (index < 0 || index >= entryCount())
        return;
    auto& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.isBookmark())
        entry.flags |= ContentsFlag::MarkedForDeletion;
}

void FileState::discardEdits()
{
    for (auto& entry : m_entries) {
        entry.pendingTitle.clear();
        entry.flags &= ~(ContentsFlag::MarkedForDeletion | ContentsFlag::PendingTitle);
    }
}

int FileState::applyEdits(int selectedIndex)
{
    int selected = selectedIndex;
    std::vector<ContentsEntry> kept;
    kept.reserve(m_entries.size());
    for (int i = 0; i < entryCount(); ++i) {
        auto& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.flags & ContentsFlag::MarkedForDeletion) {
            --m_bookmarkCount;
            --m_topLevelCount;
            if (i < selectedIndex)
                --selected;
            continue;
        }
        if (entry.flags & ContentsFlag::PendingTitle) {
            entry.title = std::move(entry.pendingTitle);
            entry.pendingTitle.clear();
            entry.flags = (entry.flags & ~ContentsFlag::PendingTitle) | ContentsFlag::Edited;
        }
        kept.push_back(std::move(entry));
    }
    m_entries = std::move(kept);
    m_dirty = true;
    m_positionOnly = false;
    return selected;
}

RecentFiles FileState::recentFiles(int max, const SettingsStore& store)
{
    RecentFiles recent;
    auto files = storedFiles(store, true);
    if (!files.empty())
        recent.newestStamp = files.front().stamp;
    // A book stored under its old name and its new one (a move cut short)
    // is listed once, at its newer place.
    std::unordered_set<std::string> listed;
    for (auto& file : files) {
        if (static_cast<int>(recent.paths.size()) >= max)
            break;
        if (listed.insert(file.path).second)
            recent.paths.push_back(std::move(file.path));
    }
    return recent;
}

std::string FileState::mostRecentFile(const SettingsStore& store)
{
    auto files = storedFiles(store, true);
    return files.empty() ? std::string() : files.front().path;
}

void FileState::prune(int count, SettingsStore& store)
{
    auto files = storedFiles(store, false);
    for (std::size_t i = static_cast<std::size_t>(std::max(count, 1)); i < files.size(); ++i) {
        // The bookmarks go first: a crash in between leaves a value the next
        // prune removes, never bookmarks without their file.
        if (!files[i].name.empty())
            store.deleteSection(std::string(Section) + '\\' + files[i].name);
        store.deleteValue(Section, files[i].name);
    }
}

}
