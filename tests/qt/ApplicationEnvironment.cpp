// The Qt adapters need an application object (image plugins, fonts, the event
// loop of local sockets); one is made for the whole test program.

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_application = new QApplication(m_argc, m_argv);
    }
    void TearDown() override
    {
        delete m_application;
        m_application = nullptr;
    }

private:
    int m_argc { 1 };
    char m_name[16] = "test_qt";
    char* m_argv[2] = { m_name, nullptr };
    QApplication* m_application { nullptr };
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}
