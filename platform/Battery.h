#pragma once

#include <filesystem>

namespace zelbo {

// The battery level of the first power supply of type "Battery" (in name
// order) below the folder, from its "capacity": 0..100, or 255 when there is
// none or none can be read.
int readBatteryPercent(const std::filesystem::path& powerSupplies = "/sys/class/power_supply");

}
