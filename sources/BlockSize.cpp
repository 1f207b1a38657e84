#include "sources/DataSource.h"

#include "platform/SettingsStore.h"

namespace zelbo {

namespace {

constexpr std::uint32_t MinimumBlockSize = 8192;
constexpr std::uint32_t MaximumBlockSize = 1048576;

std::uint32_t g_fileBufSize = 16384;

}

std::uint32_t fileBufSize()
{
    return g_fileBufSize;
}

std::uint32_t blockMask()
{
    return ~(g_fileBufSize - 1);
}

std::uint32_t blockSizeForSetting(int value)
{
    std::uint32_t size = value < static_cast<int>(MinimumBlockSize) ? MinimumBlockSize
        : static_cast<std::uint32_t>(value) > MaximumBlockSize      ? MaximumBlockSize
                                                                    : static_cast<std::uint32_t>(value);
    std::uint32_t power = MinimumBlockSize;
    while (power * 2 <= size)
        power *= 2;
    return power;
}

void readBlockSizeSetting(const SettingsStore& store)
{
    g_fileBufSize = blockSizeForSetting(getSetting(store, settings::FileBufSize));
}

void readBlockSizeSetting()
{
    readBlockSizeSetting(settingsStore());
}

}
