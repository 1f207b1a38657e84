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
    // The scroll area's wish follows its controls', which the dialog's
    // layout keeps until told.
    m_scroll->updateGeometry();
    QLayout* own = layout();
    own->activate();
    QSize wanted = sizeHint();
    // Rows that wrap at the width the dialog gets make the controls taller
    // than they ask for.
    const int width = std::min(wanted.width(), available.width());
    if (m_body->hasHeightForWidth()) {
        const QMargins margins = own->contentsMargins();
        const int bodyWidth = width - margins.left() - margins.right() - 2 * m_scroll->frameWidth();
        wanted.rheight() += m_body->heightForWidth(bodyWidth) - m_body->sizeHint().height();
    }
    if (wanted.height() > available.height()) {
        // The controls scroll: leave room for the bar beside them.
        wanted.rwidth() += m_scroll->verticalScrollBar()->sizeHint().width();
    }
    resize(wanted.boundedTo(available));
}

void SettingsDialog::fitToScreen()
{
    QScreen* shownOn = screen();
    if (!shownOn)
        return;
    QSize room = shownOn->availableGeometry().size();
    // The window manager's frame is not known before the dialog is shown;
    // the frame of the window it belongs to is the best guess.
    if (QWidget* owner = parentWidget()) {
        const QWidget* top = owner->window();
        room -= top->frameGeometry().size() - top->size();
    }
    fitInto(room);
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    if (!m_fitted) {
        m_fitted = true;
        fitToScreen();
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
