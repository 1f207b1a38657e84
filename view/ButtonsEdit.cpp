/*
 * Edits the shared key map for the Buttons dialog, where a key counts as handled when its entry is
 * zero or more. bind writes an ActionTable command into a handled key. grab and release add or
 * remove keys and keep the hot-key window's device buttons in step. confirm saves the map and
 * cancel loads the stored one again.
 */
#include "view/ButtonsEdit.h"

#include "view/KeyMap.h"

#include <algorithm>

namespace zelbo {

namespace {

bool hasDefault(int code)
{
    // Keys listed in DefaultKeys have names of their own, so they can only be rebound, not
    // released.
    return std::any_of(DefaultKeys.begin(), DefaultKeys.end(), [code](const DefaultKey& key) { return key.code == code; });
}

}

std::vector<int> ButtonsEdit::handledKeys() const
{
    std::vector<int> codes;
    for (int code = 0; code < KeyMap::Size; ++code) {
        if (m_keys.entry(code) >= 0)
            codes.push_back(code);
    }
    return codes;
}

int ButtonsEdit::actionOf(int code) const
{
    return actionIndexOf(m_keys.entry(code));
}

void ButtonsEdit::bind(int code, int actionIndex)
{
    if (m_keys.entry(code) < 0 || actionIndex < 0 || actionIndex >= static_cast<int>(ActionTable.size()))
        return;
    m_keys.setEntry(code, ActionTable[static_cast<std::size_t>(actionIndex)].command);
}

bool ButtonsEdit::canRelease(int code) const
{
    return m_keys.entry(code) >= 0 && !hasDefault(code);
}

bool ButtonsEdit::release(int code)
{
    if (!canRelease(code))
        return false;
    m_keys.setEntry(code, KeyMap::Unhandled);
    if (isHardwareButton(code) && m_keys.hotKeyWindow())
        m_keys.hotKeyWindow()->unregisterHotKey(code);
    return true;
}

bool ButtonsEdit::grab(int code)
{
    // Code 0 and codes from KeyMap::Size up are refused, and so is a key that is already handled,
    // so grabbing the same key twice changes nothing.
    if (code <= 0 || code >= KeyMap::Size || m_keys.entry(code) >= 0)
        return false;
    m_keys.setEntry(code, 0);
    if (isHardwareButton(code) && m_keys.hotKeyWindow())
        m_keys.hotKeyWindow()->registerHotKey(code);
    return true;
}

void ButtonsEdit::confirm(SettingsStore& store) const
{
    m_keys.save(store);
}

void ButtonsEdit::cancel(const SettingsStore& store)
{
    HotKeyTarget* window = m_keys.hotKeyWindow();
    m_keys.setHotKeyWindow(nullptr);
    m_keys.load(store);
    m_keys.setHotKeyWindow(window);
}

}
