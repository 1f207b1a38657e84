#pragma once

#include "platform/Message.h"

#include <QString>

#include <span>
#include <string>
#include <string_view>

namespace zelbo {

// The core's English texts in the reader's language. The core never
// translates: each text or message format it gives is an id, looked up in the
// translation context CoreTexts before any value fills it. Every id is listed
// in CoreTexts.cpp, where lupdate finds it.
inline constexpr const char* CoreTextsContext = "CoreTexts";

// A fixed text of the core (a key's action, a colour's name), translated; the
// text itself when it has no translation. `disambiguation` tells apart the
// uses of one English word ("Right": a key, an alignment).
QString coreText(std::string_view english, const char* disambiguation = nullptr);

// A message translated (in the plural form its count asks for), then filled
// with its arguments and its parts, each part translated the same way; the
// English format when the translation's "%s" do not match it.
QString localMessage(const Message& message);

// A printf format or text of the core translated, as UTF-8 (for
// ErrorReporter::localText).
std::string localCoreText(const char* english);

// Every id of the catalogue.
std::span<const char* const> coreTextIds();

}
