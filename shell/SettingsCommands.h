#pragma once

namespace zelbo {

class ReaderView;
struct ReaderContext;

// The settings dialogs of the Options menu: "Display...", "Colors...",
// "Styles...", "Buttons...", "General..." and "Autoscroll...". Each is
// available while a book is shown, works on a copy of the values, and applies
// what OK confirmed to the settings and the open page; Cancel leaves
// everything as it was.
bool isSettingsCommand(int id);

// Runs the dialog of the command over the view, in the view's window.
void runSettingsCommand(int id, ReaderContext& context, ReaderView& view);

// Whether a touch screen is attached: taps turn pages at the sides unless
// "TapZones" says otherwise, and the command bar's buttons are large enough
// for a finger.
bool touchScreenPresent();

}
