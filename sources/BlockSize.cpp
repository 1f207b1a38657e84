/*
 * Turns a stored buffer-size setting into the block size every source reads in.
 */
#include "sources/DataSource.h"

#include "platform/SettingsStore.h"

namespace zelbo {

std::uint32_t blockSizeForSetting(int value)
{
    std::uint32_t size = value < static_cast<int>(MinimumBlockSize) ? MinimumBlockSize
        : static_cast<std::uint32_t>(value) > MaximumBlockSize      ? MaximumBlockSize
                                                                    : static_cast<std::uint32_t>(value);
    // The largest power of two not above the clamped value: 20000 gives 16384.
    std::uint32_t power = MinimumBlockSize;
    while (power * 2 <= size)
        power *= 2;
    return power;
}

std::uint32_t blockSizeSetting(const SettingsStore& store)
{
    return blockSizeForSetting(getSetting(store, settings::FileBufSize));
}

}
