/*
 * Checks readBatteryPercent over a folder of supply directories written by addSupply, each with a
 * type file and, optionally, a capacity file. 255 is expected when no battery can be read: an
 * empty or missing folder, a Mains supply, or a capacity that is not a number. With two readable
 * batteries, BAT1's 87 is expected.
 */
#include "platform/Battery.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

void addSupply(const test::TemporaryFolder& root, const char* name, const char* type, const char* capacity)
{
    auto folder = root / name;
    std::filesystem::create_directories(folder);
    test::writeFileBytes(folder / "type", type);
    // A null capacity leaves the directory without a capacity file.
    if (capacity)
        test::writeFileBytes(folder / "capacity", capacity);
}

TEST(BatteryTest, LevelFromTheFirstReadableBattery)
{
    test::TemporaryFolder root;
    EXPECT_EQ(readBatteryPercent(root.path()), 255); // no supplies at all
    EXPECT_EQ(readBatteryPercent(root / "missing"), 255);

    addSupply(root, "AC", "Mains\n", "100\n"); // not a battery
    addSupply(root, "BAT0", "Battery\n", "garbage\n");
    EXPECT_EQ(readBatteryPercent(root.path()), 255);
    addSupply(root, "BAT1", "Battery\n", "87\n");
    addSupply(root, "BAT2", "Battery\n", "12\n");
    EXPECT_EQ(readBatteryPercent(root.path()), 87);
}

}
}
