#pragma once

#include "qt/InstanceLock.h"
#include "qt/SingleInstance.h"

#include <QString>

#include <memory>
#include <string>

namespace zelbo {

class SettingsStore;

// Whether only one reader may run: "AllowOnlyOneInstance" of "Parameters"
// allows several only when it is a DWORD holding 0; any other value, another
// type or no value at all means one.
bool onlyOneInstanceAllowed(const SettingsStore& store);

// What a start learns before it opens any window.
struct InstanceCheck {
    // The command line went to the running reader; this start ends.
    bool handedOver { false };
    // This start holds the lock and should listen on `endpoint`.
    std::unique_ptr<InstanceLock> lock;
    InstanceEndpoint endpoint;
};

// The single-instance rule: when one reader only is allowed and another
// start of the same executable, with the same settings folder and on the
// same display, holds the lock, the command line (CommandLine::handOverText;
// empty, it only brings that reader forward) is handed to it.
// When the lock cannot be made, or its holder does not answer (still
// starting, or gone), this start runs on its own.
InstanceCheck checkSingleInstance(const QString& executablePath, const std::string& settingsFolder,
    const QString& handOverText, const SettingsStore& store);

}
