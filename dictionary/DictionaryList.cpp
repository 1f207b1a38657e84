/*
 * Keeps the list of dictionary paths in one setting string, with '?' between paths and '*' before
 * the current one. It can also build the menu items and a dialog editor from that list. Loading
 * and saving convert between the string and a DictionaryList, and selectDictionary combines the
 * two. The editor copies the stored list when it is built, edits only its copy and writes it back
 * through saveDictionaryList in apply.
 */
#include "dictionary/DictionaryList.h"

#include "dictionary/DictionaryFormat.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace zelbo {

namespace {

constexpr char Separator = '?';
constexpr char CurrentMark = '*';

}

bool storablePath(std::string_view path)
{
    return path.find(Separator) == std::string_view::npos;
}

std::optional<std::string> DictionaryList::currentPath() const
{
    if (current < 0 || static_cast<std::size_t>(current) >= paths.size())
        return std::nullopt;
    return paths[static_cast<std::size_t>(current)];
}

DictionaryList loadDictionaryList(const SettingsStore& store)
{
    DictionaryList list;
    const std::string value = getSetting(store, settings::Dictionary);
    std::size_t from = 0;
    while (from < value.size()) {
        const std::size_t cut = std::min(value.find(Separator, from), value.size());
        std::string_view piece(value.data() + from, cut - from);
        from = cut + 1;
        if (piece.starts_with(CurrentMark)) {
            // A lone "*" holds no path and is dropped.
            if (piece.size() == 1)
                continue;
            list.current = static_cast<std::int32_t>(list.paths.size());
            piece.remove_prefix(1);
        }
        list.paths.emplace_back(piece);
    }
    return list;
}

void saveDictionaryList(SettingsStore& store, const std::vector<std::string>& paths, std::int32_t current)
{
    std::string value;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            value += Separator;
        // The index is compared as 64 bits, so a negative or too large current marks no path, and
        // that list then loads with current 0.
        if (static_cast<std::int64_t>(i) == current)
            value += CurrentMark;
        value += paths[i];
    }
    store.writeString(settings::section::Parameters, settings::Dictionary.name, value);
}

void selectDictionary(SettingsStore& store, std::int32_t index)
{
    // The stored list is read afresh and written back unchanged except for its mark; the index is
    // not checked.
    const DictionaryList list = loadDictionaryList(store);
    saveDictionaryList(store, list.paths, index);
}

std::vector<DictionaryMenuItem> dictionaryMenuItems(const DictionaryList& list, std::size_t capacity)
{
    std::vector<DictionaryMenuItem> items;
    for (std::size_t i = 0; i < list.paths.size() && i < capacity; ++i) {
        const std::string& path = list.paths[i];
        // Both separators count, so "/d/en.dicq" and "C:\d\en.dicq" both show "en.dicq".
        const std::size_t slash = path.find_last_of("/\\");
        items.push_back({ slash == std::string::npos ? path : path.substr(slash + 1),
            static_cast<std::int64_t>(i) == list.current });
    }
    return items;
}

DictionaryListEditor::DictionaryListEditor(const SettingsStore& store)
{
    const DictionaryList list = loadDictionaryList(store);
    for (std::size_t i = 0; i < list.paths.size(); ++i)
        m_items.push_back({ list.paths[i], static_cast<std::int64_t>(i) == list.current });
}

bool DictionaryListEditor::add(const std::string& path, const std::vector<std::filesystem::path>& hunspellFolders,
    std::string& message)
{
    Message why;
    const bool added = add(path, hunspellFolders, why);
    message = why.text();
    return added;
}

bool DictionaryListEditor::add(const std::string& path, const std::vector<std::filesystem::path>& hunspellFolders,
    Message& message)
{
    // Cleared first, so a full list or an empty path returns false with an empty message.
    message = {};
    if (!canAdd() || path.empty())
        return false;
    if (!storablePath(path)) {
        message = { "Can't add dictionary: %s: a path containing \"?\" cannot be stored in the list", { path } };
        return false;
    }
    Message reason;
    // The dictionary is opened only as a test and is freed at the end of this statement.
    if (!openDictionary(path, reason, hunspellFolders)) {
        // One id per reason: "Can't open dictionary: %s: File not found"...
        message = { "Can't open dictionary: " + reason.format, std::move(reason.arguments) };
        return false;
    }
    m_items.push_back({ path, false });
    return true;
}

void DictionaryListEditor::remove(std::int32_t index)
{
    // Erasing shifts the later items down, and each keeps its own markedCurrent flag.
    if (index >= 0 && static_cast<std::size_t>(index) < m_items.size())
        m_items.erase(m_items.begin() + index);
}

std::int32_t DictionaryListEditor::chosenIndex(std::optional<std::int32_t> selected) const
{
    // A selection past the end is ignored. If the marked item has been removed, the answer falls
    // back to 0.
    if (selected && *selected >= 0 && static_cast<std::size_t>(*selected) < m_items.size())
        return *selected;
    auto marked = std::find_if(m_items.begin(), m_items.end(), [](const Item& item) { return item.markedCurrent; });
    return marked != m_items.end() ? static_cast<std::int32_t>(marked - m_items.begin()) : 0;
}

void DictionaryListEditor::apply(SettingsStore& store, std::optional<std::int32_t> selected) const
{
    std::vector<std::string> paths;
    paths.reserve(m_items.size());
    for (const Item& item : m_items)
        paths.push_back(item.path);
    saveDictionaryList(store, paths, chosenIndex(selected));
}

}
