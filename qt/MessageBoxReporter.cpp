/*
 * Reports core errors in a blocking Qt message box, with texts translated through the core's
 * catalogue.
 */
#include "qt/MessageBoxReporter.h"

#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QCoreApplication>

#include <QMessageBox>
#include <QString>

namespace zelbo {

MessageBoxReporter::MessageBoxReporter(std::function<QWidget*()> owner)
    : m_owner(std::move(owner))
{
}

void MessageBoxReporter::showError(std::string_view message)
{
    // The owner is asked at each error, so the box follows whichever window exists then; without
    // one the box has no parent.
    QWidget* owner = m_owner ? m_owner() : nullptr;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("MessageBoxReporter", "Error"),
        toQString(message), QMessageBox::Ok, owner);
    box.exec();
}

std::string MessageBoxReporter::localText(const char* english) const
{
    return localCoreText(english);
}

}
