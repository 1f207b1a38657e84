/*
 * Holds two dialogs for key bindings. GrabKeyDialog waits for one key press and ends with its
 * code. ButtonsDialog lists the keys the edit handles and keeps the action list on the selected
 * key's action. It passes each choice straight to the ButtonsEdit: choosing an action binds it,
 * Grab adds a key and Release removes one. A list row is added or removed only when the edit
 * reports success, and each row carries its code under CodeRole.
 */
#include "shell/ButtonsDialog.h"

#include "shell/KeyTranslation.h"

#include "view/ButtonsEdit.h"
#include "view/KeyMap.h"
#include "view/KeyNames.h"
#include "view/TypedInput.h"
#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zelbo {

namespace {

// The item data role that holds the key code, so a row maps back to its code without reading its
// label.
constexpr int CodeRole = Qt::UserRole;

}

GrabKeyDialog::GrabKeyDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Grab key"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Press any key..."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Enter and the space bar are keys to grab, not presses of Cancel.
    for (QAbstractButton* button : buttons->buttons()) {
        button->setFocusPolicy(Qt::NoFocus);
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Focus stays on the dialog itself, so key presses reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void GrabKeyDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // QDialog rejects on Escape, which leaves the code at -1.
        QDialog::keyPressEvent(event);
        return;
    }
    const int code = virtualKeyCode(*event);
    // A key without a code in the key map's range is ignored, and the dialog keeps waiting.
    if (code <= 0 || code >= KeyMap::Size)
        return;
    m_code = code;
    accept();
}

ButtonsDialog::ButtonsDialog(ButtonsEdit& edit, QWidget* parent)
    : SettingsDialog(tr("Buttons"), parent)
    , m_edit(edit)
    , m_grabber([](QWidget* owner) {
        GrabKeyDialog grab(owner);
        return grab.exec() == QDialog::Accepted ? grab.grabbedCode() : -1;
    })
{
    QWidget* page = body();
    auto* layout = new QVBoxLayout(page);
    m_keys = new QListWidget(page);
    m_keys->setMinimumHeight(m_keys->fontMetrics().height() * 5);
    layout->addWidget(m_keys, 1);

    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(new QLabel(tr("Action:"), page));
    m_actions = new QComboBox(page);
    for (const auto& action : ActionTable)
        m_actions->addItem(coreText(action.name));
    actionRow->addWidget(m_actions, 1);
    layout->addLayout(actionRow);

    auto* buttonRow = new QHBoxLayout;
    m_grab = new QPushButton(tr("Grab key"), page);
    m_release = new QPushButton(tr("Release key"), page);
    m_grab->setAutoDefault(false);
    m_release->setAutoDefault(false);
    buttonRow->addWidget(m_grab);
    buttonRow->addWidget(m_release);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);

    m_typedWarning = new QLabel(page);
    m_typedWarning->setWordWrap(true);
    m_typedWarning->hide();
    layout->addWidget(m_typedWarning);

    const std::vector<int> handled = m_edit.handledKeys();
    for (int code : handled)
        addItem(code);
    if (!handled.empty())
        m_actions->setCurrentIndex(m_edit.actionOf(handled.front()));
    m_release->setEnabled(false);

    connect(m_keys, &QListWidget::itemSelectionChanged, this, &ButtonsDialog::keySelected);
    // `activated` fires only on a user's choice, not when keySelected sets the index, so showing a
    // key's action never rebinds it.
    connect(m_actions, &QComboBox::activated, this, [this](int index) {
        const int code = selectedCode();
        if (code >= 0)
            m_edit.bind(code, index);
    });
    connect(m_grab, &QPushButton::clicked, this, &ButtonsDialog::grabKey);
    connect(m_release, &QPushButton::clicked, this, &ButtonsDialog::releaseKey);
}

std::vector<int> ButtonsDialog::listedCodes() const
{
    std::vector<int> codes;
    for (int row = 0; row < m_keys->count(); ++row)
        codes.push_back(m_keys->item(row)->data(CodeRole).toInt());
    return codes;
}

int ButtonsDialog::selectedCode() const
{
    QListWidgetItem* item = m_keys->currentItem();
    // A current item can remain after clearSelection, so it counts only while it is also selected.
    return item && item->isSelected() ? item->data(CodeRole).toInt() : -1;
}

void ButtonsDialog::addItem(int code)
{
    auto* item = new QListWidgetItem(localMessage(keyLabel(code)), m_keys);
    item->setData(CodeRole, code);
}

void ButtonsDialog::keySelected()
{
    const int code = selectedCode();
    m_release->setEnabled(code >= 0 && m_edit.canRelease(code));
    if (code >= 0)
        m_actions->setCurrentIndex(m_edit.actionOf(code));
    // A digit or a letter bound here no longer types: "25g" would lose its
    // "5" without a word.
    const bool typed = code >= 0 && typedGoToKey(code);
    if (typed) {
        m_typedWarning->setText(tr("Typed go-to (25g, 50%, 3L) uses %1: while it is listed here, it no longer types.")
                                    .arg(localMessage(keyLabel(code))));
    }
    // Returns early when the warning's visibility is already right, so the text may change while
    // the layout is left alone.
    if (typed != m_typedWarning->isHidden())
        return;
    m_typedWarning->setVisible(typed);
    // The dialog grows to show the warning where the screen has room, and
    // scrolls to it where it has not.
    if (typed && isVisible()) {
        fitToScreen();
        // Deferred to a later pass of the event loop, after the layout has taken the label's new
        // size.
        QTimer::singleShot(0, this, [this] { scrollArea()->ensureWidgetVisible(m_typedWarning); });
    }
}

void ButtonsDialog::grabKey()
{
    const int code = m_grabber ? m_grabber(this) : -1;
    // A cancelled grab gives -1, which goes to the edit like any code. The list changes only when
    // the edit reports the key added.
    if (!m_edit.grab(code))
        return;
    addItem(code);
    // Selecting the new row triggers itemSelectionChanged, which shows the new key's action and
    // any warning.
    m_keys->setCurrentRow(m_keys->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void ButtonsDialog::releaseKey()
{
    const int code = selectedCode();
    if (code < 0 || !m_edit.release(code))
        return;
    // takeItem hands the item back to the caller, so it is deleted here.
    delete m_keys->takeItem(m_keys->currentRow());
    m_keys->setCurrentRow(-1);
    m_keys->clearSelection();
    // Called directly so the Release button, the action list and the warning match the now empty
    // selection.
    keySelected();
}

}
