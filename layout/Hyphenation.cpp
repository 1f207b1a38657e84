/*
 * Marks hyphenation points in runs of characters from the range inCyrillicRun accepts.
 * computeHyphenPoints splits the paragraph into such runs and hands each run of four or more to
 * hyphenateWord. hyphenateWord sets CharAttribute::HyphenPoint on the character that a line may
 * break before. The paragraph's HyphenationDone flag makes this work happen once per paragraph.
 */
#include "layout/LineBreaker.h"

#include <algorithm>

namespace zelbo {

namespace {

enum class LetterClass { Vowel, HardSign, SoftSign, Consonant };

bool inCyrillicRun(char16_t c)
{
    return c >= 0x0401 && c <= 0x0491;
}

// Every code point not listed counts as a consonant, including non-letters inside the range.
LetterClass classOf(char16_t c)
{
    switch (c) {
    case 0x0401: case 0x0404: case 0x0406: case 0x0407: case 0x040E: case 0x0410: case 0x0415: case 0x0418:
    case 0x041E: case 0x0423: case 0x042B: case 0x042D: case 0x042E: case 0x042F: case 0x0430: case 0x0435:
    case 0x0438: case 0x043E: case 0x0443: case 0x044B: case 0x044D: case 0x044E: case 0x044F: case 0x0451:
    case 0x0454: case 0x0456: case 0x0457: case 0x045E:
        return LetterClass::Vowel;
    case 0x042A: case 0x044A:
        return LetterClass::HardSign;
    case 0x042C: case 0x044C:
        return LetterClass::SoftSign;
    default:
        return LetterClass::Consonant;
    }
}

// Scans the vowels of [s, e). A vowel with another vowel later in the word gives a break after it;
// the break moves past one consonant of a consonant pair, or past a consonant followed by a sign.
// Example, letters CVCCVC at s = 0, e = 6: the vowel at 1 is followed by two consonants, so b = 2
// and the point goes on index 3, splitting CVC-CVC.
void hyphenateWord(const char16_t* text, std::uint16_t* attributes, std::int32_t s, std::int32_t e)
{
    auto isVowel = [&](std::int32_t i) { return classOf(text[i]) == LetterClass::Vowel; };
    auto isConsonant = [&](std::int32_t i) { return classOf(text[i]) == LetterClass::Consonant; };
    // The last vowel that can take a break is the third letter from the end
    // (моло-ко); text[l + 2] is then still inside the word.
    std::int32_t l = s;
    while (l < e - 2) {
        bool vowelFollows = false;
        for (std::int32_t k = l + 1; k < e && !vowelFollows; ++k)
            vowelFollows = isVowel(k);
        if (!isVowel(l) || !vowelFollows) {
            ++l;
            continue;
        }
        std::int32_t b = l;
        if (isConsonant(l + 1)) {
            if (isConsonant(l + 2))
                b = l + 1;
            else if (classOf(text[l + 2]) != LetterClass::Vowel)
                b = l + 2; // a consonant and a hard or soft sign stay together
        }
        // At least three letters before the hyphen and two after it.
        if (b - s >= 2 && e - b >= 3)
            attributes[b + 1] |= CharAttribute::HyphenPoint;
        // Scanning resumes at the letter after the break.
        l = b + 1;
    }
}

}

void computeHyphenPoints(Paragraph& paragraph)
{
    if (paragraph.flags & ParagraphFlag::HyphenationDone)
        return;
    paragraph.flags |= ParagraphFlag::HyphenationDone;
    // Only indices present in both the text and the attributes are looked at, so short attribute
    // arrays are never written past.
    const auto count = static_cast<std::int32_t>(std::min(paragraph.text.size(), paragraph.attributes.size()));
    const char16_t* text = paragraph.text.data();
    std::uint16_t* attributes = paragraph.attributes.data();
    std::int32_t i = 0;
    while (i < count) {
        if (!inCyrillicRun(text[i])) {
            ++i;
            continue;
        }
        std::int32_t end = i;
        while (end < count && inCyrillicRun(text[end]))
            ++end;
        if (end - i >= 4)
            hyphenateWord(text, attributes, i, end);
        i = end;
    }
}

}
