#include "layout/DisplaySettings.h"

#include "platform/SettingsStore.h"

namespace zelbo {

DisplaySettings DisplaySettings::read(const SettingsStore& store)
{
    DisplaySettings s;
    s.fontFace = getSetting(store, settings::FontFace);
    s.fontSize = getSetting(store, settings::FontSize);
    s.fontBold = getSetting(store, settings::FontBold) != 0;
    s.clearType = getSetting(store, settings::FontCleartype) != 0;
    s.orientation = getSetting(store, settings::Orientation);
    if (s.orientation != 0 && s.orientation != 900 && s.orientation != 1800 && s.orientation != 2700)
        s.orientation = 0;
    s.margins = getSetting(store, settings::Margins);
    s.justify = getSetting(store, settings::Justify) != 0;
    s.hyphenate = getSetting(store, settings::Hyphenate) != 0;
    s.bottomMargin = getSetting(store, settings::BottomMargin);
    s.columns = getSetting(store, settings::Columns);
    if (s.columns < 1 || s.columns > 4)
        s.columns = 1;
    s.showProgress = getSetting(store, settings::ShowProgress) != 0;
    s.fontCacheSize = getSetting(store, settings::FontCacheSize);
    return s;
}

}
