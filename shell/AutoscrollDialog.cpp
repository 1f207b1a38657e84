/*
 * Lays out the autoscroll values on a settings page and fills each widget from the values it is
 * given. `edited` builds the values back from the widgets when asked, and the dialog itself
 * applies nothing.
 */
#include "shell/AutoscrollDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include <limits>

namespace zelbo {

AutoscrollDialog::AutoscrollDialog(const AutoscrollSettings& shown, QWidget* parent)
    : SettingsDialog(tr("Autoscroll settings"), parent)
    , m_shown(shown)
{
    QWidget* page = body();
    auto* grid = new QGridLayout(page);
    m_clock = new QCheckBox(tr("Advanced toolbar"), page);
    m_clock->setChecked(shown.clock);
    m_enable = new QCheckBox(tr("Autoscroll enable"), page);
    m_enable->setChecked(shown.enable);
    m_line = new QRadioButton(tr("Line scroll"), page);
    m_page = new QRadioButton(tr("Page scroll"), page);
    // A stored mode that is neither checks neither button and stays as it is
    // unless one is chosen.
    auto* modes = new QButtonGroup(this);
    // Ids 0 and 1 are the stored mode values for line and page scrolling. The group lets at most
    // one button be checked.
    modes->addButton(m_line, 0);
    modes->addButton(m_page, 1);
    m_line->setChecked(shown.mode == 0);
    m_page->setChecked(shown.mode == 1);
    // Periods the timer cannot wait are held at its longest when scrolling
    // starts.
    m_timeout = new NumberBox(0, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
        std::numeric_limits<int>::max(), page);
    m_timeout->setValue(shown.timeout);

    grid->addWidget(m_clock, 0, 0, 1, 2);
    grid->addWidget(m_enable, 1, 0, 1, 2);
    grid->addWidget(m_line, 2, 0);
    grid->addWidget(m_page, 2, 1);
    grid->addWidget(new QLabel(tr("Autoscroll timeout (sec)"), page), 3, 0);
    grid->addWidget(m_timeout, 3, 1);
    grid->setRowStretch(4, 1);
}

AutoscrollSettings AutoscrollDialog::edited() const
{
    AutoscrollSettings values = m_shown;
    values.clock = m_clock->isChecked();
    values.enable = m_enable->isChecked();
    // With neither button checked, the mode copied from m_shown is kept, so a stored value other
    // than 0 or 1 passes through: a stored 2 comes back as 2.
    if (m_line->isChecked())
        values.mode = 0;
    else if (m_page->isChecked())
        values.mode = 1;
    values.timeout = m_timeout->value();
    return values;
}

}
