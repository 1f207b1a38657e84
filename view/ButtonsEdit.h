#pragma once

#include <vector>

namespace zelbo {

class KeyMap;
class SettingsStore;

// The Buttons dialog's work on the shared key map. Edits take effect at once,
// so a key can be tried while the dialog is open; confirm stores the map and
// cancel loads the stored one again.
//
// Desktops and laptops seldom have device buttons, so besides them any key
// with a key code that the reader does not handle yet can be grabbed, and any
// handled key without a name of its own can be released again. The named keys
// (arrows, Enter, Space, Page Up...) can only be rebound.
class ButtonsEdit {
public:
    explicit ButtonsEdit(KeyMap& keys)
        : m_keys(keys)
    {
    }

    // The handled keys, in increasing code order.
    std::vector<int> handledKeys() const;
    // The ActionTable row of a key's command ("None" for a command in no row).
    int actionOf(int code) const;
    // Binds a handled key to the command of an ActionTable row; another key or
    // row changes nothing.
    void bind(int code, int actionIndex);

    // Whether "Release key" removes this key.
    bool canRelease(int code) const;
    // Makes the key unhandled, and takes a device button from the window that
    // holds the buttons. False, and nothing changes, for a key that cannot be
    // released.
    bool release(int code);
    // A key pressed in the Grab key dialog: when it has a code (1..255) and
    // is not listed yet it becomes handled, bound to "None", and a device
    // button goes to the window that holds the buttons. False when nothing
    // changed.
    bool grab(int code);

    // OK: stores the map.
    void confirm(SettingsStore& store) const;
    // Cancel: the stored bindings again; the window that holds the device
    // buttons gives them up first and takes the stored ones after.
    void cancel(const SettingsStore& store);

private:
    KeyMap& m_keys;
};

}
