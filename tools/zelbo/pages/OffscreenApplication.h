#pragma once

#include <QGuiApplication>

namespace zelbo::cli {

// The GUI application that fonts and painting need, on the offscreen platform
// unless QT_QPA_PLATFORM names another, so no display is needed.
class OffscreenApplication {
public:
    OffscreenApplication();

private:
    QGuiApplication m_application;
};

}
