/*
 * Implements SettingsStore's typed reads and writes over readValue and writeValue, and
 * MemorySettingsStore, a tree of sections held in memory. Backslashes separate levels of a section
 * path. Each key sits in one flat map under its case-folded full path, and a parent lists its
 * children's leaf names as first written, so lookups ignore case while listings keep the spelling.
 * Values keep their insertion order in a vector, with a map from folded name to index that each
 * deletion renumbers.
 */
#include "platform/SettingsStore.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zelbo {

namespace {


std::string_view parentOf(std::string_view section)
{
    // The path before the last backslash: A\B\C gives A\B, and a top-level name gives the empty
    // path, the root.
    auto cut = section.rfind('\\');
    return cut == std::string_view::npos ? std::string_view {} : section.substr(0, cut);
}

std::string_view leafOf(std::string_view section)
{
    auto cut = section.rfind('\\');
    return cut == std::string_view::npos ? section : section.substr(cut + 1);
}

}

int SettingsStore::getInt(std::string_view section, std::string_view name, int defaultValue) const
{
    auto value = readDword(section, name);
    // A value of another type reads as absent and gives the default. A DWORD above INT_MAX turns
    // negative through the cast.
    return value ? static_cast<int>(*value) : defaultValue;
}

std::string SettingsStore::getString(std::string_view section, std::string_view name, std::string_view defaultValue) const
{
    auto value = readString(section, name);
    return value ? *value : std::string(defaultValue);
}

std::optional<std::string> SettingsStore::readString(std::string_view section, std::string_view name) const
{
    auto value = readValue(section, name);
    if (!value || value->type != SettingsValue::Type::String)
        return std::nullopt;
    return std::move(value->string);
}

std::optional<std::uint32_t> SettingsStore::readDword(std::string_view section, std::string_view name) const
{
    auto value = readValue(section, name);
    if (!value || value->type != SettingsValue::Type::Dword)
        return std::nullopt;
    return value->dword;
}

void SettingsStore::writeInt(std::string_view section, std::string_view name, int value)
{
    writeValue(section, { std::string(name), SettingsValue::Type::Dword, static_cast<std::uint32_t>(value), {} });
}

void SettingsStore::writeString(std::string_view section, std::string_view name, std::string_view value)
{
    writeValue(section, { std::string(name), SettingsValue::Type::String, 0, std::string(value) });
}

void SettingsStore::replaceSection(std::string_view section, const std::vector<SettingsValue>& values)
{
    // Deleting first also drops the subsections; the section is then made anew even when `values`
    // is empty. The root is never deleted, so its values are overwritten or added to rather than
    // replaced.
    deleteSection(section);
    createSection(section);
    for (const auto& value : values)
        writeValue(section, value);
}

bool isValidSettingsSection(std::string_view section)
{
    // The empty path is the root. A leading, trailing or doubled backslash, which would leave an
    // empty level, is refused.
    if (section.empty())
        return true;
    return section.front() != '\\' && section.back() != '\\' && section.find("\\\\") == std::string_view::npos;
}

std::string foldSettingsName(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    std::int32_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            // By range, not std::tolower: under a Turkish locale that leaves
            // 'I' alone (or makes it a dotless i), and a name stored by one
            // process would not be found by another.
            folded.push_back(bytes[i] >= 'A' && bytes[i] <= 'Z' ? static_cast<char>(bytes[i] - 'A' + 'a')
                                                                : static_cast<char>(bytes[i]));
            ++i;
            continue;
        }
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // A malformed sequence is copied byte for byte, so a name that is not valid UTF-8 still
        // folds to itself.
        if (c < 0) {
            folded.append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        std::uint8_t buffer[U8_MAX_LENGTH];
        std::int32_t used = 0;
        // Simple case folding maps one code point to one ("Ä" to "ä"), which UTF-8 writes in at
        // most U8_MAX_LENGTH bytes.
        U8_APPEND_UNSAFE(buffer, used, u_foldCase(c, U_FOLD_CASE_DEFAULT));
        folded.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(used));
    }
    return folded;
}

MemorySettingsStore::Key* MemorySettingsStore::findKey(std::string_view section)
{
    auto it = m_keys.find(foldSettingsName(section));
    return it == m_keys.end() ? nullptr : &it->second;
}

const MemorySettingsStore::Key* MemorySettingsStore::findKey(std::string_view section) const
{
    auto it = m_keys.find(foldSettingsName(section));
    return it == m_keys.end() ? nullptr : &it->second;
}

MemorySettingsStore::Key& MemorySettingsStore::createKey(std::string_view section)
{
    if (auto* key = findKey(section))
        return *key;
    // Climbs to the root, making each missing ancestor. This leaf is added to its parent only
    // once, since a key that already exists returned above.
    if (!section.empty()) {
        auto& parent = createKey(parentOf(section));
        parent.subkeys.emplace_back(leafOf(section));
    }
    return m_keys.emplace(foldSettingsName(section), Key {}).first->second;
}

std::optional<SettingsValue> MemorySettingsStore::readValue(std::string_view section, std::string_view name) const
{
    const auto* key = findKey(section);
    if (!key)
        return std::nullopt;
    auto found = key->indexOf.find(foldSettingsName(name));
    if (found == key->indexOf.end())
        return std::nullopt;
    return key->values[found->second];
}

void MemorySettingsStore::writeValue(std::string_view section, const SettingsValue& value)
{
    if (!isValidSettingsSection(section))
        return;
    auto& key = createKey(section);
    // try_emplace offers the index the value would take; a name already present, in any case,
    // keeps its index.
    auto [found, added] = key.indexOf.try_emplace(foldSettingsName(value.name), key.values.size());
    if (!added) {
        // The value keeps its place and its first spelling, as in the registry.
        auto& existing = key.values[found->second];
        auto name = std::move(existing.name);
        existing = value;
        existing.name = std::move(name);
        return;
    }
    key.values.push_back(value);
}

void MemorySettingsStore::deleteValue(std::string_view section, std::string_view name)
{
    auto* key = findKey(section);
    if (!key)
        return;
    auto found = key->indexOf.find(foldSettingsName(name));
    if (found == key->indexOf.end())
        return;
    const std::size_t i = found->second;
    // Erasing from the vector shifts each later value down one place, so every index above the
    // erased one is lowered to match.
    key->indexOf.erase(found);
    key->values.erase(key->values.begin() + static_cast<std::ptrdiff_t>(i));
    for (auto& [fold, index] : key->indexOf) {
        if (index > i)
            --index;
    }
}

std::vector<SettingsValue> MemorySettingsStore::values(std::string_view section) const
{
    const auto* key = findKey(section);
    return key ? key->values : std::vector<SettingsValue> {};
}

std::vector<std::string> MemorySettingsStore::subsections(std::string_view section) const
{
    const auto* key = findKey(section);
    return key ? key->subkeys : std::vector<std::string> {};
}

bool MemorySettingsStore::sectionExists(std::string_view section) const
{
    return findKey(section) != nullptr;
}

void MemorySettingsStore::createSection(std::string_view section)
{
    if (isValidSettingsSection(section))
        createKey(section);
}

void MemorySettingsStore::deleteSection(std::string_view section)
{
    auto* key = findKey(section);
    // The root is never deleted.
    if (!key || section.empty())
        return;
    // The subkeys are copied because each child's deletion erases its own name from this list
    // while the loop runs.
    for (const auto& child : std::vector<std::string>(key->subkeys))
        deleteSection(std::string(section) + '\\' + child);
    // Names in the parent's list keep their spelling, so they are compared after folding.
    if (auto* parent = findKey(parentOf(section))) {
        auto leaf = foldSettingsName(leafOf(section));
        std::erase_if(parent->subkeys, [&](const std::string& name) { return foldSettingsName(name) == leaf; });
    }
    // Erased last: the recursion and the parent lookup above need the flat map as it was.
    m_keys.erase(foldSettingsName(section));
}

}
