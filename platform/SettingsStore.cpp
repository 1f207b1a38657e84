#include "platform/SettingsStore.h"

#include <algorithm>
#include <cctype>

namespace zelbo {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view parentOf(std::string_view section)
{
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

bool MemorySettingsStore::CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

MemorySettingsStore::Key* MemorySettingsStore::findKey(std::string_view section)
{
    auto it = m_keys.find(section);
    return it == m_keys.end() ? nullptr : &it->second;
}

const MemorySettingsStore::Key* MemorySettingsStore::findKey(std::string_view section) const
{
    auto it = m_keys.find(section);
    return it == m_keys.end() ? nullptr : &it->second;
}

MemorySettingsStore::Key& MemorySettingsStore::createKey(std::string_view section)
{
    if (auto* key = findKey(section))
        return *key;
    if (!section.empty()) {
        auto& parent = createKey(parentOf(section));
        parent.subkeys.emplace_back(leafOf(section));
    }
    return m_keys.emplace(std::string(section), Key {}).first->second;
}

std::optional<SettingsValue> MemorySettingsStore::readValue(std::string_view section, std::string_view name) const
{
    const auto* key = findKey(section);
    if (!key)
        return std::nullopt;
    for (const auto& value : key->values) {
        if (equalsIgnoringCase(value.name, name))
            return value;
    }
    return std::nullopt;
}

void MemorySettingsStore::writeValue(std::string_view section, const SettingsValue& value)
{
    auto& key = createKey(section);
    for (auto& existing : key.values) {
        if (equalsIgnoringCase(existing.name, value.name)) {
            auto name = existing.name;
            existing = value;
            existing.name = std::move(name);
            return;
        }
    }
    key.values.push_back(value);
}

void MemorySettingsStore::deleteValue(std::string_view section, std::string_view name)
{
    if (auto* key = findKey(section)) {
        std::erase_if(key->values, [&](const SettingsValue& value) { return equalsIgnoringCase(value.name, name); });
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
    createKey(section);
}

void MemorySettingsStore::deleteSection(std::string_view section)
{
    auto* key = findKey(section);
    if (!key || section.empty())
        return;
    for (const auto& child : std::vector<std::string>(key->subkeys))
        deleteSection(std::string(section) + '\\' + child);
    if (auto* parent = findKey(parentOf(section))) {
        std::erase_if(parent->subkeys, [&](const std::string& name) { return equalsIgnoringCase(name, leafOf(section)); });
    }
    m_keys.erase(m_keys.find(section));
}

namespace {

std::unique_ptr<SettingsStore>& installedStore()
{
    static std::unique_ptr<SettingsStore> store = std::make_unique<MemorySettingsStore>();
    return store;
}

}

SettingsStore& settingsStore()
{
    return *installedStore();
}

std::unique_ptr<SettingsStore> installSettingsStore(std::unique_ptr<SettingsStore> store)
{
    auto& slot = installedStore();
    auto previous = std::move(slot);
    slot = store ? std::move(store) : std::make_unique<MemorySettingsStore>();
    return previous;
}

}
