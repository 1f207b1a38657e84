#include "qt/MessageBoxReporter.h"

#include <QMessageBox>
#include <QString>

namespace zelbo {

MessageBoxReporter::MessageBoxReporter(std::function<QWidget*()> owner)
    : m_owner(std::move(owner))
{
}

void MessageBoxReporter::showError(std::string_view message)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), QMessageBox::Ok, owner);
    box.exec();
}

}
