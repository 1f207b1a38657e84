#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelbo {

class SettingsStore;

// An action the user can bind a key to, with its display name.
struct KeyAction {
    std::string_view name;
    int command;
};

// The actions offered for a key, in the order the Buttons dialog lists them.
inline constexpr std::array<KeyAction, 17> ActionTable { {
    { "Line forward", 111 },
    { "Line backward", 110 },
    { "Page forward", 113 },
    { "Page backward", 112 },
    { "Start of file", 116 },
    { "End of file", 115 },
    { "Toggle fullscreen", 32771 },
    { "Find", 32776 },
    { "Find next", 32777 },
    { "Contents", 32797 },
    { "Back", 32775 },
    { "Forward", 32820 },
    { "Exit", 57665 },
    { "Rotate", 32805 },
    { "Next section/bookmark", 117 },
    { "Previous section/bookmark", 118 },
    { "None", 0 },
} };

// The row of the first action with this command; "None" (16) for a command in
// no row.
int actionIndexOf(int command);

// A key that has a display name, with the command it runs until rebound.
struct DefaultKey {
    int code;
    std::string_view name;
    int command;
};

inline constexpr std::array<DefaultKey, 10> DefaultKeys { {
    { 37, "Left", 116 },
    { 38, "Up", 112 },
    { 39, "Right", 115 },
    { 40, "Down", 113 },
    { 13, "Enter/Action", 32771 },
    { 32, "Space", 113 },
    { 33, "Page Up", 112 },
    { 34, "PageDown", 113 },
    { 36, "Home", 116 },
    { 35, "End", 115 },
} };

// Device buttons (volume, media, camera...) take the codes 0xC0..0xCF. Only
// they are captured while the reader is active, and only they can be added to
// or removed from the map by the user.
inline constexpr int FirstHardwareButton = 0xC0;
inline constexpr int LastHardwareButton = 0xCF;
inline bool isHardwareButton(int code)
{
    return code >= FirstHardwareButton && code <= LastHardwareButton;
}

// A window that can hold the device buttons. The reader receives them only
// through the one window that holds them, so they do nothing while another
// window (a dialog, another program) is active.
class HotKeyTarget {
public:
    virtual ~HotKeyTarget() = default;
    virtual void registerHotKey(int code) = 0;
    virtual void unregisterHotKey(int code) = 0;
};

// The key-to-command table: for each virtual key code 0..255 a command id, 0
// for a key that is claimed but does nothing, or -1 for a key the reader does
// not handle.
class KeyMap {
public:
    static constexpr int Size = 256;
    static constexpr std::int32_t Unhandled = -1;

    // Every key unhandled; `load` fills in the defaults and the stored bindings.
    KeyMap();

    // The defaults, then the bindings listed under "Keys". A listed code whose
    // value is missing becomes unhandled even when it has a default; malformed
    // pieces of the list are skipped.
    void load(const SettingsStore& store);
    // Writes every handled key as a DWORD named by its decimal code and the
    // list of those codes. Values of keys no longer handled stay behind but
    // are not listed, so they are not read again.
    void save(SettingsStore& store) const;

    // The command of a key, or nothing when the key is not handled. With a
    // rotation (an orientation in tenths of a degree, 0 for none) the arrow
    // keys turn with the screen: at 900 Left runs what Up is bound to.
    std::optional<int> lookup(int code, int rotation) const;

    std::int32_t entry(int code) const;
    void setEntry(int code, std::int32_t command);

    // Moves the device buttons to another window (none to release them): the
    // old holder gives up every handled button, the new one takes them.
    void setHotKeyWindow(HotKeyTarget* window);
    HotKeyTarget* hotKeyWindow() const { return m_hotKeyWindow; }

private:
    std::array<std::int32_t, Size> m_entries;
    HotKeyTarget* m_hotKeyWindow { nullptr };
};

}
