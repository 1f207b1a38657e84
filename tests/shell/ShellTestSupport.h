#pragma once

#include "shell/ApplicationContext.h"
#include "shell/ReaderApp.h"

#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo::test {

// Runs the event loop until `done` holds, or for a while: long enough for a
// machine busy with builds, since a passing test returns as soon as it holds.
template <typename Predicate>
inline bool runEventsUntil(Predicate done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A fresh context for each test: settings in memory and a reporter that
// keeps the messages; the command queue starts empty.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto reporter = std::make_unique<CollectingErrorReporter>();
        messages = &reporter->messages;
        m_services = std::make_unique<ApplicationContext>(std::make_unique<MemorySettingsStore>(), std::move(reporter));
        app().commandQueue().clear();
        app().setCommandLine(QString());
    }
    void TearDown() override
    {
        app().commandQueue().clear();
        m_services.reset();
    }

    ReaderContext& context() { return m_services->context(); }
    static ReaderApp& app() { return *ReaderApp::instance(); }
    SettingsStore& store() { return m_services->settings(); }

    // A plain-text book of `count` paragraphs, one per line: "Paragraph N"
    // followed by `words` words.
    std::filesystem::path writeBook(const std::string& name, int count, int words = 12)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "Paragraph " + std::to_string(i);
            for (int w = 0; w < words; ++w)
                text += " word" + std::to_string(w);
            if (i + 1 < count)
                text += "\n";
        }
        auto path = folder / name;
        writeFileBytes(path, text);
        return path;
    }

    TemporaryFolder folder;
    std::vector<std::string>* messages { nullptr };

private:
    std::unique_ptr<ApplicationContext> m_services;
};

}
