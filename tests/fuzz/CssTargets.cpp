#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "document/CssStyles.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelbo::fuzz {

namespace {

// What any style holds, whatever the sheet said: lengths and sizes within
// the ranges the layout is promised.
void checkStyle(const CssStyle& style)
{
    auto within = [](const std::optional<int>& value, int low, int high) {
        if (value && (*value < low || *value > high))
            std::abort();
    };
    within(style.marginLeft, 0, 250);
    within(style.marginRight, 0, 250);
    within(style.marginTop, 0, 250);
    within(style.marginBottom, 0, 250);
    within(style.textIndent, -250, 250);
    within(style.sizeSteps, -10, 20);
}

}

void fuzzCss(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = asText(data, size);
    CssStyleSheet sheet;
    sheet.add(text);
    // The same bytes again from their middle: a sheet that follows another,
    // whatever state the first left.
    sheet.add(text.substr(size / 2));
    if (sheet.ruleCount() > CssStyleSheet::MaxRules || sheet.empty() != (sheet.ruleCount() == 0))
        std::abort();
    checkStyle(parseCssDeclarations(text));

    // Elements named from the input's own first bytes, so that its
    // selectors can meet them, among fixed ones.
    const std::string_view head = text.substr(0, 64);
    const std::string_view word = head.substr(0, std::min<std::size_t>(head.find_first_of(" .#{:,>"), 16));
    const std::vector<std::vector<CssElement>> paths = {
        { { "html", "", "" }, { "body", "", "" }, { "p", "", "" } },
        { { "html", "", "calibre" }, { "body", "main", "calibre1 calibre2" }, { "div", "", "a b" },
            { "P", "first", "note calibre3" } },
        { { word, word, head } },
        { { "div", word, head }, { word, "", word }, { "span", head, "" }, { word, "", head } },
    };
    for (const auto& path : paths)
        checkStyle(sheet.styleFor(path));
    // A path deeper than the matcher looks.
    std::vector<CssElement> deep(CssStyleSheet::MaxMatchDepth + 8, CssElement { word, "", head });
    checkStyle(sheet.styleFor(deep));
    checkStyle(sheet.styleFor({}));
}

}
