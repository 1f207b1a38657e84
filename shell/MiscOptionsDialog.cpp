/*
 * Lays out the Miscellaneous options in a three-column grid on the body that SettingsDialog
 * provides. Check boxes span all three columns. Each number row holds a label, a NumberBox and a
 * unit. The constructor fills each control from `shown`. edited() starts from a copy of `shown`
 * and overwrites only the fields these controls edit, so any other GeneralOptions fields pass
 * through unchanged.
 */
#include "shell/MiscOptionsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace zelbo {

namespace {

// Typed numbers may go past the arrows; OK brings them into range (the font
// cache, the buffer) or stores them as typed (the books kept).
constexpr int TypedLimit = 99999999;

// The box is parented to the page, so Qt deletes it with the dialog.
QCheckBox* checkBox(const QString& text, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setChecked(checked);
    return box;
}

}

MiscOptionsDialog::MiscOptionsDialog(const GeneralOptions& shown, QWidget* parent)
    : SettingsDialog(tr("Miscellaneous options"), parent)
    , m_shown(shown)
{
    QWidget* page = body();
    auto* grid = new QGridLayout(page);
    int row = 0;
    // Both helpers advance `row`, so the order of the add calls is the order of the rows on the
    // page.
    auto addBox = [&](QCheckBox* box) { grid->addWidget(box, row++, 0, 1, 3); };
    auto addNumber = [&](const QString& label, NumberBox* box, const QString& unit) {
        grid->addWidget(new QLabel(label, page), row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(new QLabel(unit, page), row, 2);
        ++row;
    };

    // The line break in the text splits the label over two lines beside its box.
    m_multiple = checkBox(tr("Allow running multiple instances\nof Zelbo Reader"), shown.multipleInstances, page);
    m_dictionary = checkBox(tr("Use dictionary"), shown.useDictionary, page);
    m_rotate = checkBox(tr("Rotate buttons"), shown.rotateButtons, page);
    addBox(m_multiple);
    addBox(m_dictionary);
    addBox(m_rotate);

    // The font cache and the file buffer take their lower limits from named constants, while the
    // bookmarks row below uses literal limits.
    m_fontCache = new NumberBox(MinFontCacheSize, MaxFontCacheSize, 0, TypedLimit, page);
    m_fontCache->setValue(shown.fontCacheSize);
    addNumber(tr("Font cache size:"), m_fontCache, tr("fonts"));
    m_fileBuffer = new NumberBox(MinFileBufferKb, 512, 0, TypedLimit, page);
    m_fileBuffer->setValue(shown.fileBufferKb);
    addNumber(tr("File buffer size:"), m_fileBuffer, tr("KB"));
    m_bookmarks = new NumberBox(16, 1024, 0, TypedLimit, page);
    m_bookmarks->setValue(shown.numBookmarks);
    addNumber(tr("Save bookmarks for"), m_bookmarks, tr("last files"));

    m_notePopup = checkBox(tr("Show notes in a popup"), shown.notePopup, page);
    m_tapZones = checkBox(tr("Turn pages by tapping\nthe page edges"), shown.tapZones, page);
    addBox(m_notePopup);
    addBox(m_tapZones);
    grid->setColumnStretch(1, 1);
    // The empty stretch row after the last control keeps the rows packed at the top when the
    // dialog grows taller.
    grid->setRowStretch(row, 1);
}

GeneralOptions MiscOptionsDialog::edited() const
{
    // Starting from the shown options keeps every field this page has no control for.
    GeneralOptions options = m_shown;
    options.multipleInstances = m_multiple->isChecked();
    options.useDictionary = m_dictionary->isChecked();
    options.rotateButtons = m_rotate->isChecked();
    options.fontCacheSize = m_fontCache->value();
    options.fileBufferKb = m_fileBuffer->value();
    options.numBookmarks = m_bookmarks->value();
    options.notePopup = m_notePopup->isChecked();
    options.tapZones = m_tapZones->isChecked();
    return options;
}

}
