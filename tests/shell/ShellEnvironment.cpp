// The shell tests run inside one application object; each test makes its
// own context with the real fonts.

#include "shell/ReaderApp.h"

#include <gtest/gtest.h>

namespace {

class ShellEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_application = new zelbo::ReaderApp(m_argc, m_argv);
    }
    void TearDown() override
    {
        delete m_application;
        m_application = nullptr;
    }

private:
    int m_argc { 1 };
    char m_name[16] = "test_shell";
    char* m_argv[2] = { m_name, nullptr };
    zelbo::ReaderApp* m_application { nullptr };
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}
