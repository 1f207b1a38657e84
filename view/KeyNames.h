#pragma once

#include "platform/Message.h"

#include <string>

namespace zelbo {

// The name a key code shows with in the Buttons dialog, as a message of the
// core for the shell to put in the user's language: the DefaultKeys names,
// the name printed on a keyboard's key ("N", "5", "F5", "Backspace", "Num
// 5"), or the device button's ("Volume Up", "Camera"). Every code the
// window's key translation gives has one; any other code is named "K_%02X".
Message keyLabel(int code);

// The key's name in English.
std::string keyName(int code);

}
