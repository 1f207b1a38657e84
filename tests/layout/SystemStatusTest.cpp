/*
 * Builds a folder with one battery directory, BAT1, whose type is Battery and capacity 87, and
 * checks that SystemStatus reads that percentage from it. The hour and minute come from the clock,
 * so only their ranges can be checked.
 */
#include "layout/SystemStatus.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(SystemStatusTest, ReadsTheBatteryOfItsFolderAndAClockTime)
{
    test::TemporaryFolder root;
    std::filesystem::create_directories(root / "BAT1");
    test::writeFileBytes(root / "BAT1" / "type", "Battery\n");
    test::writeFileBytes(root / "BAT1" / "capacity", "87\n");
    StatusReading reading = SystemStatus(root.path()).read();
    EXPECT_EQ(reading.batteryPercent, 87);
    EXPECT_GE(reading.hour, 0);
    EXPECT_LT(reading.hour, 24);
    EXPECT_GE(reading.minute, 0);
    EXPECT_LT(reading.minute, 60);
}

}
}
