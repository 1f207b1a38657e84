#pragma once

class QKeyEvent;

namespace zelbo {

// The virtual key code (0..255) the key map knows a Qt key by, or -1 for a key
// without one. Keyboard keys get their usual codes (arrows 37..40, Enter 13,
// letters 0x41..0x5A, F1 0x70...); device keys (volume, media, browser
// back/forward, camera, menu...) get the button codes 0xC1..0xCF.
int virtualKeyCode(int qtKey, bool keypad);
int virtualKeyCode(const QKeyEvent& event);

}
