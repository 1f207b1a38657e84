#pragma once

#include "document/CssStyles.h"
#include "document/CssTokenizer.h"

#include <cstddef>

namespace zelbo {

// Reads a list of declarations ("name: value [!important]; ...") from
// `tokens`: up to the "}" that closes the block when `inBlock` is set (its
// "{" already read), else to the end of the text. A declaration of a
// supported property with a valid value sets its fields in `normal`, or in
// `important`; any other is skipped, as is a rule nested in the list. Gives
// the number of declarations applied.
std::size_t readCssDeclarations(CssTokenizer& tokens, bool inBlock, CssStyle& normal, CssStyle& important);

}
