/*
 * Starts a Qt GUI application with a fixed one-word argument list, choosing the offscreen platform
 * unless QT_QPA_PLATFORM is set; the variable is set while the constructor's arguments are
 * evaluated, before the application starts.
 */
#include "tools/zelbo/pages/OffscreenApplication.h"

namespace zelbo::cli {

namespace {

// QGuiApplication keeps references to its arguments for its whole life.
int& applicationArgc()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    return argc;
}

char** applicationArgv()
{
    static char name[] = "zelbo";
    static char* argv[] = { name, nullptr };
    return argv;
}

}

OffscreenApplication::OffscreenApplication()
    : m_application(applicationArgc(), applicationArgv())
{
}

}
