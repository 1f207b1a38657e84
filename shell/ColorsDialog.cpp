/*
 * Edits the colour table through a ColorsEdit. A combo box picks the colour, three scroll bars set
 * its red, green and blue, a swatch paints the working copy, and a fourth bar sets the display
 * gamma. The widgets only read from and write to the edit. showColor copies the edit's values into
 * the bars with their signals blocked, so a refresh does not write them back. Bar clicks become
 * scroll requests, and the new position comes from scrollBarPosition rather than from the bar's
 * own stepping.
 */
#include "shell/ColorsDialog.h"

#include "view/ColorsEdit.h"
#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

namespace zelbo {

namespace {

// Filled with the working copy of the colour being edited.
class ColorSwatch final : public QWidget {
public:
    ColorSwatch(const ColorsEdit& edit, QWidget* parent)
        : QWidget(parent)
        , m_edit(edit)
    {
        setMinimumSize(48, 32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Reads the edit on every paint, so after a change the callers need only call update().
        painter.fillRect(rect(), toQColor(m_edit.working(m_edit.current())));
    }

private:
    const ColorsEdit& m_edit;
};

ScrollRequest requestOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollRequest::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollRequest::LineRight;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollRequest::PageLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollRequest::PageRight;
    case QAbstractSlider::SliderToMinimum:
        return ScrollRequest::LeftEnd;
    case QAbstractSlider::SliderToMaximum:
        return ScrollRequest::RightEnd;
    default:
        // SliderMove and SliderNoAction fall here too. barAction returns before using the result
        // for a move.
        return ScrollRequest::Thumb;
    }
}

}

ColorsDialog::ColorsDialog(ColorsEdit& edit, QWidget* parent)
    : SettingsDialog(tr("Colors"), parent)
    , m_edit(edit)
{
    QWidget* page = body();
    auto* grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);

    m_list = new QComboBox(page);
    for (int i = 0; i < ColorTable::Count; ++i)
        m_list->addItem(coreText(ColorTable::name(i)));
    // Set before the currentIndexChanged connection below, so the initial selection does not go
    // through select.
    m_list->setCurrentIndex(m_edit.current());
    grid->addWidget(new QLabel(tr("Color:"), page), 0, 0);
    grid->addWidget(m_list, 0, 1, 1, 2);

    const QString labels[] = { tr("R:"), tr("G:"), tr("B:") };
    for (int channel = ColorsEdit::Red; channel <= ColorsEdit::Blue; ++channel) {
        auto index = static_cast<std::size_t>(channel);
        m_bars[index] = makeBar(ColorBar);
        m_values[index] = new QLabel(page);
        // Room for "255" whatever the digits' widths.
        m_values[index]->setMinimumWidth(m_values[index]->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        m_values[index]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(new QLabel(labels[index], page), channel + 1, 0);
        grid->addWidget(m_bars[index], channel + 1, 1);
        grid->addWidget(m_values[index], channel + 1, 2);
        connect(m_bars[index], &QScrollBar::valueChanged, this, [this, channel](int value) {
            // setChannel reports whether anything changed, and only then are the numbers and the
            // swatch refreshed.
            if (m_edit.setChannel(channel, value)) {
                showValues();
                m_sample->update();
            }
        });
    }

    m_sample = new ColorSwatch(m_edit, page);
    grid->addWidget(m_sample, 4, 0, 1, 3);

    m_gammaBar = makeBar(GammaBar);
    m_gammaText = new QLabel(page);
    m_gammaText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(new QLabel(tr("Display gamma:"), page), 5, 0, 1, 3);
    grid->addWidget(m_gammaBar, 6, 0, 1, 2);
    grid->addWidget(m_gammaText, 6, 2);
    {
        // Blocked so that placing the bar at the stored gamma does not call setGamma.
        const QSignalBlocker blocker(m_gammaBar);
        m_gammaBar->setValue(m_edit.gamma());
    }
    m_gammaText->setText(QString::fromStdString(zelbo::gammaText(m_edit.gamma())));
    connect(m_gammaBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_edit.setGamma(value);
        m_gammaText->setText(QString::fromStdString(zelbo::gammaText(m_edit.gamma())));
    });
    grid->setRowStretch(7, 1);

    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_edit.select(index))
            showColor();
    });
    // Runs last, once every bar, label and the swatch exist.
    showColor();
}

QScrollBar* ColorsDialog::makeBar(const ScrollBarRange& range)
{
    auto* bar = new QScrollBar(Qt::Horizontal, body());
    bar->setRange(range.minimum, range.lastPosition());
    bar->setPageStep(range.page);
    bar->setSingleStep(1);
    bar->setMinimumWidth(128);
    // The range is copied into the lambda, so it stays valid after the caller's object is gone.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, range](int action) { barAction(bar, range, action); });
    return bar;
}

void ColorsDialog::barAction(QScrollBar* bar, const ScrollBarRange& range, int action)
{
    // While the thumb is dragged the bar follows it by itself.
    if (action == QAbstractSlider::SliderMove)
        return;
    // When actionTriggered fires, the slider position already holds Qt's own step, but value()
    // still holds the old value. Setting the position here replaces Qt's step with the one
    // scrollBarPosition computes.
    bar->setSliderPosition(scrollBarPosition(range, bar->value(), requestOf(action), bar->sliderPosition()));
}

void ColorsDialog::showColor()
{
    for (int channel = ColorsEdit::Red; channel <= ColorsEdit::Blue; ++channel) {
        QScrollBar* bar = channelBar(channel);
        // Blocked so that showing the selected colour does not feed back into setChannel.
        const QSignalBlocker blocker(bar);
        bar->setValue(m_edit.channel(channel));
    }
    showValues();
    m_sample->update();
}

void ColorsDialog::showValues()
{
    for (int channel = ColorsEdit::Red; channel <= ColorsEdit::Blue; ++channel)
        channelText(channel)->setText(QString::number(m_edit.channel(channel)));
}

}
