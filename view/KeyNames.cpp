#include "view/KeyNames.h"

#include "view/KeyMap.h"

#include <cstdio>
#include <utility>

namespace zelbo {

namespace {

// The keys whose codes the window's key translation gives, but for letters,
// digits, function keys and the keypad's, which are named by rule below.
// Device buttons take the codes 0xC1..0xCF there.
constexpr std::pair<int, const char*> NamedKeys[] = {
    { 0x08, "Backspace" },
    { 0x09, "Tab" },
    { 0x0C, "Clear" },
    { 0x10, "Shift" },
    { 0x11, "Ctrl" },
    { 0x12, "Alt" },
    { 0x13, "Pause" },
    { 0x14, "Caps Lock" },
    { 0x1B, "Esc" },
    { 0x2C, "Print Screen" },
    { 0x2D, "Insert" },
    { 0x2E, "Delete" },
    { 0x2F, "Help" },
    { 0x5B, "Meta" },
    { 0x5F, "Sleep" },
    { 0x90, "Num Lock" },
    { 0x91, "Scroll Lock" },
    { 0xBA, ";" },
    { 0xBB, "=" },
    { 0xBC, "," },
    { 0xBD, "-" },
    { 0xBE, "." },
    { 0xBF, "/" },
    { 0xC1, "Volume Up" },
    { 0xC2, "Volume Down" },
    { 0xC3, "Mute" },
    { 0xC4, "Play/Pause" },
    { 0xC5, "Stop" },
    { 0xC6, "Next track" },
    { 0xC7, "Previous track" },
    { 0xC8, "Back key" },
    { 0xC9, "Forward key" },
    { 0xCA, "Camera" },
    { 0xCB, "Camera focus" },
    { 0xCC, "Menu" },
    { 0xCD, "Search" },
    { 0xCE, "Zoom in" },
    { 0xCF, "Zoom out" },
};

// The keypad's keys other than its digits.
constexpr std::pair<int, const char*> KeypadKeys[] = {
    { 0x6A, "*" },
    { 0x6B, "+" },
    { 0x6D, "-" },
    { 0x6E, "." },
    { 0x6F, "/" },
};

constexpr const char* KeypadFormat = "Num %s";

}

Message keyLabel(int code)
{
    for (const auto& key : DefaultKeys) {
        if (key.code == code)
            return { std::string(key.name) };
    }
    for (const auto& [named, name] : NamedKeys) {
        if (named == code)
            return { name };
    }
    // A letter, a digit or a function key is its own name in every language.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return { "%s", { std::string(1, static_cast<char>(code)) } };
    if (code >= 0x70 && code <= 0x87)
        return { "%s", { "F" + std::to_string(code - 0x70 + 1) } };
    if (code >= 0x60 && code <= 0x69)
        return { KeypadFormat, { std::to_string(code - 0x60) } };
    for (const auto& [keypad, name] : KeypadKeys) {
        if (keypad == code)
            return { KeypadFormat, { name } };
    }
    char unnamed[16];
    std::snprintf(unnamed, sizeof unnamed, "K_%02X", static_cast<unsigned>(code) & 0xFFu);
    return { "%s", { unnamed } };
}

std::string keyName(int code)
{
    return keyLabel(code).text();
}

}
