#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Whether a dictionary lookup tries English suffix rules for the word: the
// locale's primary language (its low 10 bits) is English and the word is
// shorter than 64 UTF-16 units.
bool stemmingApplies(std::uint32_t locale, std::u16string_view word);

// The base forms the English suffix rules make of a word, in rule order, one
// per rule that matches (several rules may give the same text; each is
// tried). Case is not folded: "BOOKS" matches no rule.
std::vector<std::u16string> englishStemCandidates(std::u16string_view word);

}
