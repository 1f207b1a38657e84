/*
 * Holds one command per virtual key code in a fixed array. The array is filled from the defaults
 * and then the stored list, and is saved back as one value per handled code plus that list. lookup
 * turns the arrow keys with the screen. setHotKeyWindow moves the handled device buttons from one
 * window to another.
 */
#include "view/KeyMap.h"

#include "platform/SettingsStore.h"

#include <charconv>

namespace zelbo {

namespace {

// Codes 37 to 40 are Left, Up, Right and Down in that order. lookup relies on this order to turn
// them by a count of quarter turns modulo 4.
constexpr int LeftArrow = 37;
constexpr int DownArrow = 40;

}

int actionIndexOf(int command)
{
    for (std::size_t i = 0; i < ActionTable.size(); ++i) {
        if (ActionTable[i].command == command)
            return static_cast<int>(i);
    }
    return static_cast<int>(ActionTable.size()) - 1;
}

KeyMap::KeyMap()
{
    m_entries.fill(Unhandled);
}

void KeyMap::load(const SettingsStore& store)
{
    // The table is reset first, so a second load keeps nothing from the previous one.
    m_entries.fill(Unhandled);
    for (const auto& key : DefaultKeys)
        m_entries[static_cast<std::size_t>(key.code)] = key.command;

    std::string list = store.getString(settings::section::Keys, settings::KeysList, "");
    std::string_view rest = list;
    // Example: the list "192,,abc,200" binds 192 and 200. The empty piece is skipped, and so is
    // "abc", because from_chars fails on it.
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view {} : rest.substr(comma + 1);
        if (piece.empty())
            continue;
        int code = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), code);
        if (error != std::errc {} || end != piece.data() + piece.size())
            continue;
        int command = store.getInt(settings::section::Keys, piece, Unhandled);
        // Code 0, negative codes and codes from 256 up are parsed but ignored.
        if (code > 0 && code < Size)
            m_entries[static_cast<std::size_t>(code)] = command;
    }
}

void KeyMap::save(SettingsStore& store) const
{
    std::string list;
    for (int code = 0; code < Size; ++code) {
        std::int32_t command = m_entries[static_cast<std::size_t>(code)];
        // Keys with a negative entry are left out. A 0 entry, a key claimed but doing nothing, is
        // saved.
        if (command < 0)
            continue;
        if (!list.empty())
            list += ',';
        list += std::to_string(code);
        // Each value is named by the decimal code, the same name load looks up.
        store.writeInt(settings::section::Keys, std::to_string(code), command);
    }
    store.writeString(settings::section::Keys, settings::KeysList, list);
}

std::optional<int> KeyMap::lookup(int code, int rotation) const
{
    if (code < 0 || code >= Size || m_entries[static_cast<std::size_t>(code)] == Unhandled)
        return std::nullopt;
    std::int32_t command = m_entries[static_cast<std::size_t>(code)];
    // Example at 900: Left (37) gives arrow (0 + 1) % 4 = 1, so it runs Up's command; at 1800,
    // Left runs Right's.
    if (rotation != 0 && code >= LeftArrow && code <= DownArrow) {
        // Any rotation other than 900, 1800 or 2700 counts as no turn.
        int turn = rotation == 900 ? 1 : rotation == 1800 ? 2 : rotation == 2700 ? 3 : 0;
        int arrow = (code - LeftArrow + turn) % 4;
        command = m_entries[static_cast<std::size_t>(LeftArrow + arrow)];
        // The binding of the turned arrow decides; it is not enough for the pressed key to be
        // handled.
        if (command == Unhandled)
            return std::nullopt;
    }
    return command;
}

std::int32_t KeyMap::entry(int code) const
{
    return code >= 0 && code < Size ? m_entries[static_cast<std::size_t>(code)] : Unhandled;
}

void KeyMap::setEntry(int code, std::int32_t command)
{
    if (code >= 0 && code < Size)
        m_entries[static_cast<std::size_t>(code)] = command;
}

void KeyMap::setHotKeyWindow(HotKeyTarget* window)
{
    if (m_hotKeyWindow) {
        // Buttons are released by the same test used when taking them: a handled entry in the
        // current table.
        for (int code = FirstHardwareButton; code <= LastHardwareButton; ++code) {
            if (entry(code) >= 0)
                m_hotKeyWindow->unregisterHotKey(code);
        }
    }
    m_hotKeyWindow = window;
    if (m_hotKeyWindow) {
        for (int code = FirstHardwareButton; code <= LastHardwareButton; ++code) {
            if (entry(code) >= 0)
                m_hotKeyWindow->registerHotKey(code);
        }
    }
}

}
