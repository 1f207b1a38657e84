/*
 * Checks which stored values let several readers run. onlyOneInstanceAllowed gets a fresh
 * in-memory store per case, and only an integer 0 under Parameters/AllowOnlyOneInstance lifts the
 * single-reader rule. A missing value, other integers, the string "0" and the same name in another
 * section all keep the rule.
 */
#include "shell/InstanceCheck.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelbo {
namespace {

TEST(InstanceCheckTest, OnlyADwordOfZeroAllowsSeveralReaders)
{
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> write;
        bool onlyOne;
    };
    const Case cases[] = {
        { "no value", [](SettingsStore&) {}, true },
        { "DWORD 0", [](SettingsStore& s) { s.writeInt("Parameters", "AllowOnlyOneInstance", 0); }, false },
        { "DWORD 1", [](SettingsStore& s) { s.writeInt("Parameters", "AllowOnlyOneInstance", 1); }, true },
        { "DWORD -1", [](SettingsStore& s) { s.writeInt("Parameters", "AllowOnlyOneInstance", -1); }, true },
        { "string 0", [](SettingsStore& s) { s.writeString("Parameters", "AllowOnlyOneInstance", "0"); }, true },
        { "other key", [](SettingsStore& s) { s.writeInt("Keys", "AllowOnlyOneInstance", 0); }, true },
    };
    for (const auto& c : cases) {
        // Each case gets a new store, so no value left by an earlier case is seen.
        MemorySettingsStore store;
        c.write(store);
        EXPECT_EQ(onlyOneInstanceAllowed(store), c.onlyOne) << c.name;
    }
}

}
}
