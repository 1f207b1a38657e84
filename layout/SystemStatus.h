#pragma once

#include <filesystem>

namespace zelbo {

// What the status line shows besides the book: the local time and the
// battery level.
struct StatusReading {
    int hour { 0 };
    int minute { 0 };
    // 0..100, or 255 when no level can be read.
    int batteryPercent { 255 };
};

class StatusSource {
public:
    virtual ~StatusSource() = default;
    virtual StatusReading read() = 0;
};

// The system's local time and battery.
class SystemStatus final : public StatusSource {
public:
    explicit SystemStatus(std::filesystem::path powerSupplies = "/sys/class/power_supply");
    StatusReading read() override;

private:
    std::filesystem::path m_powerSupplies;
};

}
