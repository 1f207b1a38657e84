#pragma once

#include "platform/Message.h"

#include <string_view>

namespace zelbo {

// The texts the reading view writes on the page itself, kept as messages so
// that the window puts them in its language before they are drawn
// (ReaderControllerHost::localText).

// A search that found nothing further, shown in the typed-input box for as
// long as typed text would be, so that a desktop without a bell says so too.
Message notFoundNotice();

// A tapped word the dictionary lacks: the line shown above the nearest
// entry's article, naming the word and that entry's headword.
Message nearestEntryNotice(std::u16string_view word, std::u16string_view headword);

}
