// The shell tests run inside one application object, with the real fonts.

#include "shell/ReaderApp.h"

#include "view/KeyMap.h"
#include "layout/FontCache.h"
#include "qt/QtFontBackend.h"

#include <gtest/gtest.h>

namespace {

class ShellEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_application = new zelbo::ReaderApp(m_argc, m_argv);
        zelbo::fontCache().setBackend(&m_fonts);
    }
    void TearDown() override
    {
        zelbo::fontCache().flushFonts();
        zelbo::fontCache().setBackend(nullptr);
        delete m_application;
        m_application = nullptr;
    }

private:
    int m_argc { 1 };
    char m_name[16] = "test_shell";
    char* m_argv[2] = { m_name, nullptr };
    zelbo::ReaderApp* m_application { nullptr };
    zelbo::QtFontBackend m_fonts;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}
