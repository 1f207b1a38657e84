/*
 * Keeps the fifteen display colours in memory, starting from the settings defaults. load fills
 * them from the store's "Colors" section, and saveChanged writes back only those that setColor
 * actually altered.
 */
#include "layout/ColorTable.h"

#include "platform/SettingsStore.h"

namespace zelbo {

ColorTable::ColorTable()
{
    for (int i = 0; i < Count; ++i)
        m_entries[static_cast<std::size_t>(i)] = { settings::ColorDefaults[static_cast<std::size_t>(i)].defaultValue, false };
}

void ColorTable::load(const SettingsStore& store)
{
    for (int i = 0; i < Count; ++i) {
        const auto& setting = settings::ColorDefaults[static_cast<std::size_t>(i)];
        auto value = store.readDword(settings::section::Colors, setting.name);
        m_entries[static_cast<std::size_t>(i)] = { value ? *value : setting.defaultValue, false };
    }
}

void ColorTable::saveChanged(SettingsStore& store)
{
    for (int i = 0; i < Count; ++i) {
        auto& entry = m_entries[static_cast<std::size_t>(i)];
        if (!entry.changed)
            continue;
        store.writeValue(settings::section::Colors,
            { std::string(name(i)), SettingsValue::Type::Dword, entry.color, {} });
        // The flag is cleared only after the write, so a later saveChanged skips this colour until
        // it is set to a new value again.
        entry.changed = false;
    }
}

Color ColorTable::color(int index) const
{
    return index >= 0 && index < Count ? m_entries[static_cast<std::size_t>(index)].color : m_entries[0].color;
}

void ColorTable::setColor(int index, Color color)
{
    if (index < 0 || index >= Count)
        return;
    auto& entry = m_entries[static_cast<std::size_t>(index)];
    // Setting a colour to the value it already has leaves the flag as it was, so a dialog that
    // reapplies unchanged values causes no write.
    if (entry.color != color) {
        entry.color = color;
        entry.changed = true;
    }
}

bool ColorTable::changed(int index) const
{
    return index >= 0 && index < Count && m_entries[static_cast<std::size_t>(index)].changed;
}

std::string_view ColorTable::name(int index)
{
    return index >= 0 && index < Count ? settings::ColorDefaults[static_cast<std::size_t>(index)].name : std::string_view {};
}

}
