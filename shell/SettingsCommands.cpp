/*
 * Runs the settings dialogs: runSettingsCommand picks one by command id. Each run function shows a
 * modal dialog over a copy or edit of the current values. On OK it passes the result to the
 * settings store and the view's controller, so the open page follows.
 */
#include "shell/SettingsCommands.h"

#include "shell/AutoscrollDialog.h"
#include "shell/ButtonsDialog.h"
#include "shell/ColorsDialog.h"
#include "shell/DisplayDialog.h"
#include "shell/MiscOptionsDialog.h"
#include "shell/ReaderView.h"
#include "shell/StylesDialog.h"

#include "view/ButtonsEdit.h"
#include "view/ColorsEdit.h"
#include "view/CommandIds.h"
#include "view/GeneralOptions.h"
#include "view/ReaderContext.h"
#include "view/StylesEdit.h"
#include "document/StyleTable.h"
#include "layout/FontCache.h"
#include "platform/SettingsStore.h"

#include <QInputDevice>

namespace zelbo {

namespace {

// The dialog starts from the model's current display settings, and only an accepted dialog's
// edited values reach the controller.
void runDisplay(ReaderContext& context, ReaderController& controller, QWidget* parent)
{
    DisplayDialog dialog(controller.model().settings(), context.colors, parent);
    if (dialog.exec() == QDialog::Accepted)
        controller.applyDisplaySettings(dialog.edited());
}

void runColors(ReaderContext& context, ReaderController& controller, QWidget* parent)
{
    // commit gets the same stored gamma the edit started from, and the controller hears of a
    // change only when commit returns true.
    const std::int32_t storedGamma = getSetting(context.settings, settings::Gamma);
    ColorsEdit edit(context.colors, storedGamma);
    ColorsDialog dialog(edit, parent);
    if (dialog.exec() == QDialog::Accepted && edit.commit(context.colors, context.settings, storedGamma))
        controller.colorsChanged();
}

void runStyles(ReaderContext& context, ReaderController& controller, QWidget* parent)
{
    StylesEdit edit(context.styles);
    StylesDialog dialog(edit, parent);
    // The table is saved and the controller told only when applyTo returns true; an unchanged or
    // cancelled edit touches neither.
    if (dialog.exec() == QDialog::Accepted && edit.applyTo(context.styles)) {
        context.styles.save(context.settings);
        controller.stylesChanged();
    }
}

void runButtons(ReaderContext& context, QWidget* parent)
{
    ButtonsEdit edit(context.keys);
    ButtonsDialog dialog(edit, parent);
    // Unlike the other dialogs, Cancel also reaches the settings here, through the edit's cancel.
    if (dialog.exec() == QDialog::Accepted)
        edit.confirm(context.settings);
    else
        edit.cancel(context.settings);
}

void runGeneral(ReaderContext& context, ReaderController& controller, QWidget* parent)
{
    // The options shown combine the stored settings, the controller's current dictionary and
    // button-rotation choices, and whether a touch screen is attached. They are passed again to
    // commitGeneralOptions along with the edited ones.
    const GeneralOptions shown = GeneralOptions::read(context.settings, controller.useDictionary(),
        controller.rotateButtons(), touchScreenPresent());
    MiscOptionsDialog dialog(shown, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const GeneralChanges changes
        = commitGeneralOptions(context.settings, shown, dialog.edited(), controller.model().settings());
    // Each field of changes is optional and only the ones set are applied: the font cache limit to
    // the shared fonts, the rest to the controller.
    if (changes.useDictionary)
        controller.setUseDictionary(*changes.useDictionary);
    if (changes.rotateButtons)
        controller.setRotateButtons(*changes.rotateButtons);
    if (changes.fontCacheSize)
        context.fonts.setFontCacheLimit(*changes.fontCacheSize);
    if (changes.notePopup)
        controller.setNotePopup(*changes.notePopup);
    if (changes.tapZones)
        controller.setTapZones(*changes.tapZones);
}

void runAutoscroll(ReaderController& controller, QWidget* parent)
{
    AutoscrollDialog dialog(controller.autoscrollSettings(), parent);
    if (dialog.exec() == QDialog::Accepted)
        controller.applyAutoscrollSettings(dialog.edited());
}

}

// Keep in step with runSettingsCommand's cases: an id listed here but missing there would be
// reported as a settings command yet do nothing.
bool isSettingsCommand(int id)
{
    switch (id) {
    case command::Display:
    case command::Colors:
    case command::Styles:
    case command::Buttons:
    case command::General:
    case command::Autoscroll:
        return true;
    default:
        return false;
    }
}

void runSettingsCommand(int id, ReaderContext& context, ReaderView& view)
{
    ReaderController& controller = view.controller();
    QWidget* parent = view.window();
    switch (id) {
    case command::Display:
        runDisplay(context, controller, parent);
        break;
    case command::Colors:
        runColors(context, controller, parent);
        break;
    case command::Styles:
        runStyles(context, controller, parent);
        break;
    case command::Buttons:
        runButtons(context, parent);
        break;
    case command::General:
        runGeneral(context, controller, parent);
        break;
    case command::Autoscroll:
        runAutoscroll(controller, parent);
        break;
    default:
        break;
    }
}

// True on the first touch screen among the input devices Qt reports, false when there is none.
bool touchScreenPresent()
{
    for (const QInputDevice* device : QInputDevice::devices()) {
        if (device->type() == QInputDevice::DeviceType::TouchScreen)
            return true;
    }
    return false;
}

}
