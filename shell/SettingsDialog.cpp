#include "shell/SettingsDialog.h"

#include <QDialogButtonBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace zelbo {

namespace {

// Asks for the whole of its contents: the framework's scroll area holds its
// wish to a fixed number of lines, which would make a dialog scroll even on a
// large screen.
class ContentScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        QSize size = widget() ? widget()->sizeHint() : QSize();
        return size + QSize(frame, frame);
    }
};

}

SettingsDialog::SettingsDialog(const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_scroll = new ContentScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_body = new QWidget(m_scroll);
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll, 1);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
}

void SettingsDialog::fitInto(const QSize& available)
{
    if (QLayout* own = layout())
        own->activate();
    QSize wanted = sizeHint();
    if (wanted.height() > available.height()) {
        // The controls scroll: leave room for the bar beside them.
        wanted.rwidth() += m_scroll->verticalScrollBar()->sizeHint().width();
    }
    resize(wanted.boundedTo(available));
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    if (!m_fitted) {
        m_fitted = true;
        if (QScreen* shownOn = screen())
            fitInto(shownOn->availableGeometry().size());
    }
    QDialog::showEvent(event);
}

NumberBox::NumberBox(int arrowMinimum, int arrowMaximum, int typedMinimum, int typedMaximum, QWidget* parent)
    : QSpinBox(parent)
    , m_arrowMinimum(arrowMinimum)
    , m_arrowMaximum(arrowMaximum)
{
    setRange(typedMinimum, typedMaximum);
}

void NumberBox::stepBy(int steps)
{
    const long long next = static_cast<long long>(value()) + static_cast<long long>(steps) * singleStep();
    setValue(static_cast<int>(std::clamp<long long>(next, m_arrowMinimum, m_arrowMaximum)));
    selectAll();
}

QAbstractSpinBox::StepEnabled NumberBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (value() < m_arrowMaximum)
        enabled |= StepUpEnabled;
    if (value() > m_arrowMinimum)
        enabled |= StepDownEnabled;
    return enabled;
}

}
