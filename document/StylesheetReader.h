#pragma once

#include "document/ElementStyle.h"
#include "document/StringMap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class PrivateHeap;

// The embedded stylesheet of a FictionBook book: the text of its stylesheet
// elements of type "text/x-zb-stylesheet-1", read as rules of the form
// "name commands;" that define named styles for the elements with the
// named-style flag. A command is a letter (b/B, i/I, u/U bold, italic and
// underline on/off; l, r, c, j alignment) or a letter and a number (F, L, R
// first-line, left and right indent, S size delta, h colour). The reader
// lives for one load, like the named styles it keeps; rules may run across
// any number of pieces of text.
class StylesheetReader {
public:
    explicit StylesheetReader(PrivateHeap& heap);

    // A stylesheet element starts; `type` is its type attribute, or null.
    // Elements of other types are not read, but still pair with their ends.
    void startElement(const char* type);
    void endElement();

    // Reads character data (UTF-8) while a stylesheet of the recognised type
    // is open, and ignores it otherwise.
    void read(std::string_view text);

    // The style of the last rule named `name`, or null. Valid until the next
    // call of read().
    const ElementStyle* namedStyle(std::u16string_view name) const;

private:
    void readCharacter(char16_t c);
    void startNumber(int mode);

    std::vector<ElementStyle> m_namedStyles;
    StringMap m_namedStyleIds; // a style's name to its index in m_namedStyles
    // Whether each open stylesheet element is of the recognised type.
    std::vector<bool> m_openKinds;
    std::int32_t m_depth { 0 }; // open stylesheet elements of the recognised type

    // The rule being read: its name, its style so far, and the mode: 0 before
    // the name, 1 in it, 2 in the commands, 3-7 in the number of F, L, R, S, h.
    std::u16string m_name;
    ElementStyle m_style;
    int m_mode { 0 };
    std::int32_t m_number { 0 };
    bool m_negative { false };
};

}
