#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelbo {

// The HTML parser builds a tree of any depth, and several of its steps walk
// the stack of open elements (or the run of SVG and MathML elements on top
// of it): a text nesting a million elements would take it hours, and its
// tree is freed by recursion. So the nesting is bounded before the parser
// sees the text.
//
// Gives the text for the parser: `text` itself, or a copy in `storage`
// without the start tags that would open an element past `maxDepth` (or an
// SVG or MathML element past 64 in a row), and without the end tags that
// close nothing. The nesting is the tree builder's, followed only as far as
// it is certain: an element counts as open until its end tag or an implied
// end the builder always makes (a new paragraph, list item, cell, row or
// heading; leaving foreign content) closes it; formatting elements that the
// builder reopens where text follows count from when they were closed; and
// where the model cannot tell what the builder does (inside a frameset)
// everything stays open. So the real tree is never deeper than maxDepth by
// more than the few elements the builder adds on its own (tbody, tr). Runs
// in time linear in the text.
std::string_view boundHtmlNesting(std::string_view text, std::size_t maxDepth, std::string& storage);

}
