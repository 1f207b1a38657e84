/*
 * Checks virtualKeyCode against a table that pairs Qt keys with the code each should give, both
 * off and on the keypad, then checks the overload that takes a QKeyEvent.
 */
#include "shell/KeyTranslation.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(KeyTranslationTest, QtKeysGetTheirVirtualKeyCodes)
{
    struct Case {
        int key;
        bool keypad;
        int code;
    };
    // The keypad flag tells apart keys Qt names alike: Key_5 gives 0x35 off the keypad and 0x65 on
    // it. Keys with no code here, such as Key_AsciiTilde and Key_unknown, give -1.
    const Case cases[] = {
        { Qt::Key_Left, false, 37 },
        { Qt::Key_Up, false, 38 },
        { Qt::Key_Right, false, 39 },
        { Qt::Key_Down, false, 40 },
        { Qt::Key_Return, false, 13 },
        { Qt::Key_Enter, true, 13 },
        { Qt::Key_Space, false, 32 },
        { Qt::Key_PageUp, false, 33 },
        { Qt::Key_PageDown, false, 34 },
        { Qt::Key_End, false, 35 },
        { Qt::Key_Home, false, 36 },
        { Qt::Key_G, false, 0x47 },
        { Qt::Key_5, false, 0x35 },
        { Qt::Key_5, true, 0x65 },
        { Qt::Key_F3, false, 0x72 },
        { Qt::Key_VolumeUp, false, 0xC1 },
        { Qt::Key_VolumeDown, false, 0xC2 },
        { Qt::Key_MediaNext, false, 0xC6 },
        { Qt::Key_Back, false, 0xC8 },
        { Qt::Key_Forward, false, 0xC9 },
        { Qt::Key_Camera, false, 0xCA },
        { Qt::Key_Menu, false, 0xCC },
        { Qt::Key_AsciiTilde, false, -1 },
        { Qt::Key_unknown, false, -1 },
    };
    // A failing case prints its Qt key in hex, so it can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyCode(c.key, c.keypad), c.code) << std::hex << c.key;

    // The event carries no keypad modifier, so it takes the same path as Key_Down with the flag
    // false.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(virtualKeyCode(event), 40);
}

}
}
