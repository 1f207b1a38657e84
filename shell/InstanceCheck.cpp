/*
 * Decides at start whether this process runs alone or hands its command line to a running reader.
 * The setting is read first. Then an endpoint is derived from the executable, the settings folder
 * made canonical, and the session display, and its lock is tried. Only a lock held elsewhere leads
 * to a hand-over attempt.
 */
#include "shell/InstanceCheck.h"

#include "platform/SettingsStore.h"

#include <filesystem>

namespace zelbo {

namespace {

// A loading reader answers only once its load ends, so the wait is generous.
constexpr int HandOverTimeoutMs = 30000;

}

bool onlyOneInstanceAllowed(const SettingsStore& store)
{
    auto value = store.readValue(settings::section::Parameters, settings::AllowOnlyOneInstance.name);
    return !(value && value->type == SettingsValue::Type::Dword && value->dword == 0);
}

InstanceCheck checkSingleInstance(const QString& executablePath, const std::string& settingsFolder,
    const QString& handOverText, const SettingsStore& store)
{
    InstanceCheck check;
    if (!onlyOneInstanceAllowed(store))
        return check;
    // "./config" and "/home/me/config" are one folder.
    std::error_code error;
    std::filesystem::path settings = settingsFolder;
    if (!settingsFolder.empty()) {
        // weakly_canonical resolves only the part of the path that exists, so a folder not yet
        // made still compares equal. On any error the path stays as given.
        auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(settingsFolder, error), error);
        if (!error)
            settings = canonical;
    }
    const InstanceIdentity identity { executablePath, QString::fromStdString(settings.string()), sessionDisplay() };
    check.endpoint = instanceEndpoint(identity, runtimeFolder());
    switch (InstanceLock::tryAcquire(check.endpoint.lockPath, check.lock)) {
    case InstanceLock::Result::Acquired:
    // A lock that could not be made also skips the hand-over, and this start runs on its own.
    case InstanceLock::Result::Failed:
        return check;
    case InstanceLock::Result::HeldElsewhere:
        break;
    }
    check.handedOver = sendHandOver(check.endpoint.socketPath, handOverText, HandOverTimeoutMs);
    return check;
}

}
