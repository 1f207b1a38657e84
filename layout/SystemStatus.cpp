/*
 * Supplies the status line's readings from the platform: the local hour and minute, and the
 * battery level found below the power-supply folder given at construction.
 */
#include "layout/SystemStatus.h"

#include "platform/Battery.h"
#include "platform/Clock.h"

namespace zelbo {

SystemStatus::SystemStatus(std::filesystem::path powerSupplies)
    : m_powerSupplies(std::move(powerSupplies))
{
}

StatusReading SystemStatus::read()
{
    StatusReading reading;
    LocalTime now = localTimeNow();
    reading.hour = now.hour;
    reading.minute = now.minute;
    reading.batteryPercent = readBatteryPercent(m_powerSupplies);
    return reading;
}

}
