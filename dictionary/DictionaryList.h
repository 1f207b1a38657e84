#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class SettingsStore;

// The configured dictionaries: full paths in list order and the index of the
// current one. It lives only in the settings ("Dictionary" of "Parameters":
// the paths separated by '?', the current one preceded by '*'); every user
// reads it afresh.
struct DictionaryList {
    std::vector<std::string> paths;
    // A stored list that marks no entry reads as entry 0.
    std::int32_t current { 0 };

    // The current entry's path; nothing for an empty list.
    std::optional<std::string> currentPath() const;

    friend bool operator==(const DictionaryList&, const DictionaryList&) = default;
};

// Whether the list can hold the path: the stored list separates its paths
// with '?', so a path holding one would read back as two broken ones.
bool storablePath(std::string_view path);

DictionaryList loadDictionaryList(const SettingsStore& store);
// Stores the list (an empty one as the empty string). A path holding '?'
// cannot be stored: it would read back as two.
void saveDictionaryList(SettingsStore& store, const std::vector<std::string>& paths, std::int32_t current);
// Makes entry `index` current.
void selectDictionary(SettingsStore& store, std::int32_t index);

// One item of the Dictionaries menu: the file name part of the path, checked
// for the current entry. Item i issues command 508 + i.
struct DictionaryMenuItem {
    std::string text;
    bool checked { false };

    friend bool operator==(const DictionaryMenuItem&, const DictionaryMenuItem&) = default;
};

// The menu's dictionary items, at most `capacity` of them (the command ids
// 508..608 give room for 101).
std::vector<DictionaryMenuItem> dictionaryMenuItems(const DictionaryList& list, std::size_t capacity);

// The Dictionaries dialog without its widgets: the list as it is edited, with
// the entry that was current when the dialog opened marked. Nothing is stored
// until apply(); dropping the editor is Cancel.
class DictionaryListEditor {
public:
    struct Item {
        std::string path;
        bool markedCurrent { false };
    };

    // The list box holds no more than this many items; "Add..." does nothing
    // once it has more.
    static constexpr std::size_t MostItems = 4096;

    explicit DictionaryListEditor(const SettingsStore& store);

    const std::vector<Item>& items() const { return m_items; }
    bool canAdd() const { return m_items.size() < MostItems; }

    // "Add...": the path the Open file dialog gave (empty when cancelled).
    // A file that opens as a dictionary goes to the end of the list (the
    // dictionary is closed again); otherwise the list stays as it is and
    // `message` is "Can't open dictionary: " and the reason, or for a path
    // the list cannot store, why not. Answers whether the path was added.
    bool add(const std::string& path, const std::vector<std::filesystem::path>& hunspellFolders, Message& message);
    bool add(const std::string& path, const std::vector<std::filesystem::path>& hunspellFolders, std::string& message);
    // "Remove": the item at `index`, if there is one.
    void remove(std::int32_t index);

    // The current entry OK gives: the selected item; without one, the item
    // marked at opening if it is still listed; otherwise 0.
    std::int32_t chosenIndex(std::optional<std::int32_t> selected) const;
    // OK: stores the items in order with that current entry.
    void apply(SettingsStore& store, std::optional<std::int32_t> selected) const;

private:
    std::vector<Item> m_items;
};

}
