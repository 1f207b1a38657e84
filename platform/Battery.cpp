/*
 * Reads a battery level from sysfs-style power-supply folders. It lists the folder's entries and
 * sorts them by path. It returns the capacity of the first entry whose type file reads "Battery"
 * and whose capacity is a whole number from 0 to 100. Surrounding blanks in both files are
 * ignored.
 */
#include "platform/Battery.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <vector>

namespace zelbo {

namespace {

// The first line of a small sysfs file, without surrounding blanks.
std::string readLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    // A missing or unreadable file reads as an empty line, which matches no type and no number.
    if (!in || !std::getline(in, line))
        return {};
    auto first = line.find_first_not_of(" \t\r");
    auto last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string {} : line.substr(first, last - first + 1);
}

}

int readBatteryPercent(const std::filesystem::path& powerSupplies)
{
    std::error_code error;
    std::vector<std::filesystem::path> supplies;
    // A listing error ends the scan quietly. Entries gathered so far are still searched, and an
    // unreadable folder ends in 255.
    for (std::filesystem::directory_iterator it(powerSupplies, error), end; !error && it != end; it.increment(error))
        supplies.push_back(it->path());
    std::sort(supplies.begin(), supplies.end());
    for (const auto& supply : supplies) {
        if (readLine(supply / "type") != "Battery")
            continue;
        std::string capacity = readLine(supply / "capacity");
        int percent = 0;
        auto [end, code] = std::from_chars(capacity.data(), capacity.data() + capacity.size(), percent);
        // The whole text must be the number, so "85%" or an empty file fails and the next battery
        // is tried.
        if (code == std::errc {} && end == capacity.data() + capacity.size() && !capacity.empty() && percent >= 0
            && percent <= 100)
            return percent;
    }
    return 255;
}

}
