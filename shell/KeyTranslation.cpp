/*
 * Maps Qt key codes to one-byte virtual key codes. Keypad digits and operators get their own codes
 * first. Digit, letter and function-key ranges are offsets from a base. Every other key is looked
 * up in a table, and -1 means no match. The QKeyEvent overload takes the keypad flag from the
 * event's modifiers.
 */
#include "shell/KeyTranslation.h"

#include <QKeyEvent>

#include <utility>

namespace zelbo {

namespace {

// Keys whose code is not a plain offset from a range start.
constexpr std::pair<int, int> KeyCodes[] = {
    { Qt::Key_Backspace, 0x08 },
    { Qt::Key_Tab, 0x09 },
    { Qt::Key_Backtab, 0x09 },
    { Qt::Key_Clear, 0x0C },
    { Qt::Key_Return, 0x0D },
    { Qt::Key_Enter, 0x0D },
    { Qt::Key_Select, 0x0D }, // the action key of a phone's navigation pad
    { Qt::Key_Shift, 0x10 },
    { Qt::Key_Control, 0x11 },
    { Qt::Key_Alt, 0x12 },
    { Qt::Key_Pause, 0x13 },
    { Qt::Key_CapsLock, 0x14 },
    { Qt::Key_Escape, 0x1B },
    { Qt::Key_Space, 0x20 },
    { Qt::Key_PageUp, 0x21 },
    { Qt::Key_PageDown, 0x22 },
    { Qt::Key_End, 0x23 },
    { Qt::Key_Home, 0x24 },
    { Qt::Key_Left, 0x25 },
    { Qt::Key_Up, 0x26 },
    { Qt::Key_Right, 0x27 },
    { Qt::Key_Down, 0x28 },
    { Qt::Key_Print, 0x2C },
    { Qt::Key_Insert, 0x2D },
    { Qt::Key_Delete, 0x2E },
    { Qt::Key_Help, 0x2F },
    { Qt::Key_Meta, 0x5B },
    { Qt::Key_Sleep, 0x5F },
    { Qt::Key_NumLock, 0x90 },
    { Qt::Key_ScrollLock, 0x91 },
    { Qt::Key_Semicolon, 0xBA },
    { Qt::Key_Colon, 0xBA },
    { Qt::Key_Equal, 0xBB },
    { Qt::Key_Plus, 0xBB },
    { Qt::Key_Comma, 0xBC },
    { Qt::Key_Less, 0xBC },
    { Qt::Key_Minus, 0xBD },
    { Qt::Key_Underscore, 0xBD },
    { Qt::Key_Period, 0xBE },
    { Qt::Key_Greater, 0xBE },
    { Qt::Key_Slash, 0xBF },
    { Qt::Key_Question, 0xBF },
    // Device buttons. 0xC0 stays free: it is the first button code, which no
    // key of these devices produces.
    { Qt::Key_VolumeUp, 0xC1 },
    { Qt::Key_VolumeDown, 0xC2 },
    { Qt::Key_VolumeMute, 0xC3 },
    { Qt::Key_MediaTogglePlayPause, 0xC4 },
    { Qt::Key_MediaPlay, 0xC4 },
    { Qt::Key_MediaPause, 0xC4 },
    { Qt::Key_MediaStop, 0xC5 },
    { Qt::Key_MediaNext, 0xC6 },
    { Qt::Key_MediaPrevious, 0xC7 },
    { Qt::Key_Back, 0xC8 },
    { Qt::Key_Forward, 0xC9 },
    { Qt::Key_Camera, 0xCA },
    { Qt::Key_CameraFocus, 0xCB },
    { Qt::Key_Menu, 0xCC },
    { Qt::Key_Search, 0xCD },
    { Qt::Key_ZoomIn, 0xCE },
    { Qt::Key_ZoomOut, 0xCF },
};

}

int virtualKeyCode(int qtKey, bool keypad)
{
    // Keypad digits must be checked before the plain digit range, which would otherwise catch
    // them: keypad 7 gives 0x60 + 7 = 0x67.
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x60 + (qtKey - Qt::Key_0);
    if (keypad) {
        // Keypad + - . / are also in KeyCodes. Catching them here gives them 0x6B, 0x6D, 0x6E,
        // 0x6F instead of 0xBB, 0xBD, 0xBE, 0xBF.
        switch (qtKey) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        default: break;
        }
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x30 + (qtKey - Qt::Key_0);
    // Qt's letter keys are the upper-case codes, so Key_C gives 0x41 + 2 = 0x43 whatever the shift
    // state.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x41 + (qtKey - Qt::Key_A);
    // F1..F24 are consecutive in Qt, so F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    // A linear search where the first matching pair wins. Several Qt keys share a code (Tab and
    // Backtab both give 0x09), so a code cannot be mapped back to one key.
    for (const auto& [key, code] : KeyCodes) {
        if (key == qtKey)
            return code;
    }
    return -1;
}

int virtualKeyCode(const QKeyEvent& event)
{
    return virtualKeyCode(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

}
