/*
 * Declares the Miscellaneous options dialog, built on SettingsDialog, which takes a GeneralOptions
 * and gives one back. Its accessors hand out each control, so that other code can reach and drive
 * them directly.
 */
#pragma once

#include "shell/SettingsDialog.h"

#include "view/GeneralOptions.h"

class QCheckBox;

namespace zelbo {

// "General...": the Miscellaneous options. It shows `shown` and gives the
// options as edited; the caller commits them on OK.
class MiscOptionsDialog final : public SettingsDialog {
    Q_OBJECT
public:
    // Creates every control at once and fills it from `shown`. The controls are children of the
    // dialog's body page.
    explicit MiscOptionsDialog(const GeneralOptions& shown, QWidget* parent = nullptr);

    GeneralOptions edited() const;

    // Each accessor returns a pointer that the dialog owns and that stays valid while the dialog
    // lives.
    QCheckBox* multipleInstancesBox() const { return m_multiple; }
    QCheckBox* dictionaryBox() const { return m_dictionary; }
    QCheckBox* rotateButtonsBox() const { return m_rotate; }
    NumberBox* fontCacheBox() const { return m_fontCache; }
    NumberBox* fileBufferBox() const { return m_fileBuffer; }
    NumberBox* bookmarksBox() const { return m_bookmarks; }
    QCheckBox* notePopupBox() const { return m_notePopup; }
    QCheckBox* tapZonesBox() const { return m_tapZones; }

private:
    // The options as shown, so that edited() returns every field, not only the edited ones.
    GeneralOptions m_shown;
    QCheckBox* m_multiple { nullptr };
    QCheckBox* m_dictionary { nullptr };
    QCheckBox* m_rotate { nullptr };
    NumberBox* m_fontCache { nullptr };
    NumberBox* m_fileBuffer { nullptr };
    NumberBox* m_bookmarks { nullptr };
    QCheckBox* m_notePopup { nullptr };
    QCheckBox* m_tapZones { nullptr };
};

}
