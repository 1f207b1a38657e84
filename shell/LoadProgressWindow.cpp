#include "shell/LoadProgressWindow.h"

#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace zelbo {

namespace {

int s_running = 0;

}

const QEvent::Type LoadProgressWindow::LoadsFinished = static_cast<QEvent::Type>(QEvent::registerEventType());

int LoadProgressWindow::running()
{
    return s_running;
}

LoadProgressWindow::~LoadProgressWindow()
{
    if (--s_running == 0 && parentWidget())
        QCoreApplication::postEvent(parentWidget(), new QEvent(LoadsFinished));
}

LoadProgressWindow::LoadProgressWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_bar(new QProgressBar(this))
    , m_label(new QLabel(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    ++s_running;
    // Modal once shown: while the load runs, the button is all the user
    // can reach.
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(240);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelRequested = true;
        m_cancel->setEnabled(false);
    });
}

void LoadProgressWindow::setTitle(const Message& title)
{
    setWindowTitle(localMessage(title));
}

void LoadProgressWindow::setBarRange(std::uint32_t total)
{
    m_shift = 0;
    while ((total >> m_shift) > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        ++m_shift;
    m_bar->setRange(0, static_cast<int>(total >> m_shift));
}

void LoadProgressWindow::setBarPosition(std::uint32_t position)
{
    m_bar->setValue(static_cast<int>(std::min<std::uint32_t>(position >> m_shift, static_cast<std::uint32_t>(m_bar->maximum()))));
}

void LoadProgressWindow::setText(const Message& text)
{
    m_label->setText(localMessage(text));
}

void LoadProgressWindow::show()
{
    QDialog::show();
}

void LoadProgressWindow::repaint()
{
    // A window just shown needs the system to map it before it can show
    // anything. Input waits until the load is over; whatever else arrives
    // meanwhile is the frame's to defer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    QDialog::repaint();
}

void LoadProgressWindow::repaintText()
{
    m_bar->repaint();
    m_label->repaint();
    // The press of Cancel arrives here; the window is modal, so no other
    // input can reach the frame in the middle of the load.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

ProgressFactory loadProgressFactory(QWidget* owner)
{
    QPointer<QWidget> guardedOwner(owner);
    return [guardedOwner](const std::string& path) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<LoadProgress>(path, std::make_unique<LoadProgressWindow>(guardedOwner.data()),
            systemClock());
    };
}

}
