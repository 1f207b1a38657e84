/*
 * A status source that reads the system clock and the battery below a power-supply folder, by
 * default the sysfs one.
 */
#pragma once

#include "layout/StatusSource.h"

#include <filesystem>

namespace zelbo {

// The system's local time and battery.
class SystemStatus final : public StatusSource {
public:
    explicit SystemStatus(std::filesystem::path powerSupplies = "/sys/class/power_supply");
    StatusReading read() override;

private:
    std::filesystem::path m_powerSupplies;
};

}
