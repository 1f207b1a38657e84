/*
 * Builds the Find dialog from a FindRequest and reads the edited request back. The constructor
 * fills a line edit and a case box from `shown`. edited() packs the widgets' state, as it is when
 * called, into a new FindRequest.
 */
#include "shell/FindDialog.h"

#include "qt/QtConversions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zelbo {

FindDialog::FindDialog(const FindRequest& shown, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Find text"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(tr("Find what:"), this);
    m_text = new QLineEdit(toQString(shown.text), this);
    // With the last search selected, typing replaces it at once.
    m_text->selectAll();
    label->setBuddy(m_text);
    m_matchCase = new QCheckBox(tr("Match case"), this);
    m_matchCase->setChecked(shown.matchCase);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(m_matchCase, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    // Only the text column grows when the dialog widens.
    grid->setColumnStretch(1, 1);
    m_text->setMinimumWidth(220);
    m_text->setFocus();
}

FindRequest FindDialog::edited() const
{
    // The braces follow FindRequest's member order, text first and then matchCase, as the
    // constructor reads them from `shown`.
    return { toU16String(m_text->text()), m_matchCase->isChecked() };
}

}
