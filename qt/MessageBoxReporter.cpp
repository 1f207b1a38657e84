#include "qt/MessageBoxReporter.h"

#include "qt/QtConversions.h"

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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), toQString(message), QMessageBox::Ok, owner);
    box.exec();
}

}
