#include "dictionary/WordStemming.h"

#include <array>

namespace zelbo {

namespace {

constexpr std::uint32_t PrimaryLanguageMask = 0x3FF;
constexpr std::uint32_t English = 9;
constexpr std::size_t LongestStemmedWord = 63;

// A suffix written backwards: its first character is compared with the word's
// last. '.' stands for a doubled letter and ends the pattern. The replacement
// is appended to the stem; "1" means one copy of the doubled letter.
struct SuffixRule {
    std::u16string_view pattern;
    std::u16string_view replacement;
};

constexpr std::array<SuffixRule, 19> Rules { {
    { u"s", u"" }, // books -> book
    { u"se", u"" }, // boxes -> box
    { u"sei", u"y" }, // cities -> city
    { u"de", u"" }, // walked -> walk
    { u"de", u"e" }, // loved -> love
    { u"dei", u"y" }, // tried -> try
    { u"de.", u"1" }, // stopped -> stop
    { u"gni", u"" }, // walking -> walk
    { u"gni", u"e" }, // loving -> love
    { u"gniy", u"ie" }, // dying -> die
    { u"gni.", u"1" }, // running -> run
    { u"re", u"" }, // faster -> fast
    { u"re", u"e" }, // later -> late
    { u"rei", u"y" }, // happier -> happy
    { u"re.", u"1" }, // bigger -> big
    { u"tse", u"" }, // fastest -> fast
    { u"tse", u"e" }, // latest -> late
    { u"tsei", u"y" }, // happiest -> happy
    { u"tse.", u"1" }, // biggest -> big
} };

// How many characters the rule takes from the end of the word; 0 when it
// does not match.
std::size_t matchFromEnd(const SuffixRule& rule, std::u16string_view word)
{
    const std::size_t length = word.size();
    std::size_t taken = 0;
    for (char16_t wanted : rule.pattern) {
        if (wanted == u'.') {
            if (taken + 2 > length || word[length - 2 - taken] != word[length - 1 - taken])
                return 0;
            return taken + 2;
        }
        if (taken >= length || word[length - 1 - taken] != wanted)
            return 0;
        // A rule never takes the whole word: the stem would be empty.
        if (++taken == length)
            return 0;
    }
    return taken;
}

}

bool stemmingApplies(std::uint32_t locale, std::u16string_view word)
{
    return (locale & PrimaryLanguageMask) == English && word.size() <= LongestStemmedWord;
}

std::vector<std::u16string> englishStemCandidates(std::u16string_view word)
{
    std::vector<std::u16string> candidates;
    for (const SuffixRule& rule : Rules) {
        const std::size_t taken = matchFromEnd(rule, word);
        if (taken == 0)
            continue;
        std::u16string candidate(word.substr(0, word.size() - taken));
        if (rule.replacement.starts_with(u'1'))
            candidate += word[word.size() - taken];
        else
            candidate += rule.replacement;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

}
