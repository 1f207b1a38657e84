#pragma once

#include "platform/ErrorReporter.h"

#include <functional>

class QWidget;

namespace zelbo {

// Shows each error in a modal message box with the caption "Error" and the
// error icon, owned by the main window when there is one, in the reader's
// language.
class MessageBoxReporter final : public ErrorReporter {
public:
    explicit MessageBoxReporter(std::function<QWidget*()> owner);
    void showError(std::string_view message) override;
    // The reader's language, through the core's catalogue (qt/CoreTexts).
    std::string localText(const char* english) const override;

private:
    std::function<QWidget*()> m_owner;
};

}
