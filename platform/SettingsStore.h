#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelbo {

// One named value of a settings key. Names and strings are UTF-8.
struct SettingsValue {
    enum class Type : std::uint8_t { Dword, String };

    std::string name;
    Type type { Type::Dword };
    std::uint32_t dword { 0 };
    std::string string;

    friend bool operator==(const SettingsValue&, const SettingsValue&) = default;
};

// The store that keeps every setting and every book's reading state between
// runs. It is a tree of keys under one root per executable; a key holds named
// values (typed: a 32-bit DWORD or a string) and subkeys. Sections are given as
// key paths relative to the root, with '\' between levels ("Parameters",
// "Bookmarks\book.txt"). The value named "" is a key's default value.
//
// Reads never fail: a missing key or value, or a value of the other type, gives
// the caller's default. Writes create the keys they need; write failures are
// not reported (the caller has no better place to keep the value).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<SettingsValue> readValue(std::string_view section, std::string_view name) const = 0;
    virtual void writeValue(std::string_view section, const SettingsValue& value) = 0;
    virtual void deleteValue(std::string_view section, std::string_view name) = 0;

    // The values of a key in the order they were first written; empty when the
    // key does not exist.
    virtual std::vector<SettingsValue> values(std::string_view section) const = 0;
    // The names of a key's direct subkeys in the order they were created.
    virtual std::vector<std::string> subsections(std::string_view section) const = 0;
    virtual bool sectionExists(std::string_view section) const = 0;
    // Creates the key (and its parents) when missing.
    virtual void createSection(std::string_view section) = 0;
    // Deletes the key with all its values and everything below it.
    virtual void deleteSection(std::string_view section) = 0;
    // Deletes the key with everything below it and creates it again holding
    // exactly `values`, in their order. A store that can do this atomically
    // does, so that a crash never leaves the key half rewritten.
    virtual void replaceSection(std::string_view section, const std::vector<SettingsValue>& values);

    // The profile operations: an integer is a DWORD value (any other stored
    // type gives the default), a string a string value.
    int getInt(std::string_view section, std::string_view name, int defaultValue) const;
    std::string getString(std::string_view section, std::string_view name, std::string_view defaultValue) const;
    // A string value, or nothing when it is missing or not a string.
    std::optional<std::string> readString(std::string_view section, std::string_view name) const;
    // A DWORD value, or nothing when it is missing or not a DWORD.
    std::optional<std::uint32_t> readDword(std::string_view section, std::string_view name) const;
    void writeInt(std::string_view section, std::string_view name, int value);
    void writeString(std::string_view section, std::string_view name, std::string_view value);
};

// The form in which key and value names are compared: names match without
// regard to case, as in the registry, for every letter Unicode folds (not only
// ASCII). ASCII letters fold by range (A-Z to a-z) and the rest by Unicode's
// default case folding, never by the process locale, so every program and
// every locale finds the same names. Bytes that are not valid UTF-8 are kept
// as they are.
std::string foldSettingsName(std::string_view name);

// Whether a section names a key: "" (the root itself) or names joined by
// single '\', none of them empty. Other sections read as missing and are
// never written.
bool isValidSettingsSection(std::string_view section);

// A store kept in memory only: for tests, and for the command-line tool when it
// is told not to touch the user's settings.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<SettingsValue> readValue(std::string_view section, std::string_view name) const override;
    void writeValue(std::string_view section, const SettingsValue& value) override;
    void deleteValue(std::string_view section, std::string_view name) override;
    std::vector<SettingsValue> values(std::string_view section) const override;
    std::vector<std::string> subsections(std::string_view section) const override;
    bool sectionExists(std::string_view section) const override;
    void createSection(std::string_view section) override;
    void deleteSection(std::string_view section) override;

private:
    struct Key {
        std::vector<SettingsValue> values;
        // Each value's index by the folded form of its name: a key of many
        // values (bookmarks) is filled in linear time, not quadratic.
        std::unordered_map<std::string, std::size_t> indexOf;
        std::vector<std::string> subkeys; // as first spelled
    };

    Key* findKey(std::string_view section);
    const Key* findKey(std::string_view section) const;
    Key& createKey(std::string_view section);

    // Keys by the folded form of their full path.
    std::map<std::string, Key> m_keys;
};

}

#include "platform/SettingsKeys.h"

namespace zelbo {

// Reads an integer or string of "Parameters" with its own default.
inline int getSetting(const SettingsStore& store, const settings::IntSetting& setting)
{
    return store.getInt(settings::section::Parameters, setting.name, setting.defaultValue);
}

inline std::string getSetting(const SettingsStore& store, const settings::StringSetting& setting)
{
    return store.getString(settings::section::Parameters, setting.name, setting.defaultValue);
}

}
