/*
 * Reads the four autoscroll values through getSetting and writes them back into the Parameters
 * section, with the flags as 1 or 0. The clock flag is the ClockEnable setting, which the page
 * status line also reads.
 */
#include "view/AutoscrollSettings.h"

#include "platform/SettingsStore.h"

namespace zelbo {

AutoscrollSettings AutoscrollSettings::read(const SettingsStore& store)
{
    AutoscrollSettings values;
    values.enable = getSetting(store, settings::AutoscrollEnable) != 0;
    values.clock = getSetting(store, settings::ClockEnable) != 0;
    values.mode = getSetting(store, settings::AutoscrollMode);
    values.timeout = getSetting(store, settings::AutoscrollTimeout);
    return values;
}

void writeAutoscrollSettings(SettingsStore& store, const AutoscrollSettings& values)
{
    store.writeInt(settings::section::Parameters, settings::AutoscrollEnable.name, values.enable ? 1 : 0);
    store.writeInt(settings::section::Parameters, settings::ClockEnable.name, values.clock ? 1 : 0);
    store.writeInt(settings::section::Parameters, settings::AutoscrollMode.name, values.mode);
    store.writeInt(settings::section::Parameters, settings::AutoscrollTimeout.name, values.timeout);
}

}
