#pragma once

#include "platform/Message.h"

#include <string>
#include <string_view>

namespace zelbo {

// The program text of the About box: this program's name and version, and
// when it was built ("Zelbo Reader v0.1.0\nBuild 13.12.2026 20:41").
Message aboutProgramMessage();
// The same in English.
std::string aboutProgramText();

// A compiler's build stamp (__DATE__ "Dec 13 2026" and __TIME__ "20:41:07")
// as the About box shows it, "13.12.2026 20:41"; the text as given when it
// is not in that form.
std::string buildDateText(std::string_view date, std::string_view time);

}
