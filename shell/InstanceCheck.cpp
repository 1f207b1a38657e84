#include "shell/InstanceCheck.h"

#include "platform/SettingsStore.h"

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

InstanceCheck checkSingleInstance(const QString& executablePath, const QString& commandLine,
    const SettingsStore& store)
{
    InstanceCheck check;
    if (!onlyOneInstanceAllowed(store))
        return check;
    check.endpoint = instanceEndpoint(executablePath);
    switch (InstanceLock::tryAcquire(check.endpoint.lockPath, check.lock)) {
    case InstanceLock::Result::Acquired:
    case InstanceLock::Result::Failed:
        return check;
    case InstanceLock::Result::HeldElsewhere:
        break;
    }
    check.handedOver = sendHandOver(check.endpoint.socketPath, commandLine, HandOverTimeoutMs);
    return check;
}

}
