/*
 * Checks the UTF-8 and UTF-16 conversions against fixed tables and against ICU's converters. The
 * tables pin the replacement rules: each ill-formed UTF-8 prefix and each unpaired UTF-16
 * surrogate becomes one U+FFFD, and the text around it is kept. Exhaustive loops then check that
 * every scalar value round-trips through append, decode and whole-string conversion. Randomized
 * loops check that utf8ToUtf16 and utf16ToUtf8 agree with u_strFromUTF8WithSub and
 * u_strToUTF8WithSub on inputs drawn from edge-case alphabets. Each whole-string conversion is
 * also checked in its append form, which must keep the existing prefix.
 */
#include "encodings/Utf.h"

#include <unicode/ustring.h>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <tuple>

namespace zelbo {
namespace {

using namespace std::literals;

// "\uFFFD" repeated, for the expected text of ill-formed bytes.
std::u16string replacements(std::size_t count)
{
    return std::u16string(count, char16_t(0xFFFD));
}

// Lets a case name units that a u"" literal cannot hold, such as the lone surrogate 0xD83D.
std::u16string units(std::initializer_list<char16_t> list)
{
    return std::u16string(list);
}

// The string_view keeps embedded zero bytes, because the sv literals carry their length rather
// than stopping at the first zero.
struct Utf8Case {
    std::string_view bytes;
    std::u16string expected;
};

TEST(Utf, Utf8ToUtf16)
{
    // Worked example of the rule: "\xE0\x80\x80" gives three U+FFFD because 0x80 cannot follow
    // 0xE0, so each byte is replaced alone; "\xE2\x80" "A" gives one U+FFFD and then A, because E2
    // 80 was a well-formed prefix that the A broke off.
    const Utf8Case cases[] = {
        { ""sv, u""s },
        { "plain ASCII\n"sv, u"plain ASCII\n"s },
        { "\x00"sv "a"sv, units({ 0, u'a' }) },
        // The first and last code point of each sequence length.
        { "\x7F"sv, u"\u007F"s },
        { "\xC2\x80"sv, u"\u0080"s },
        { "\xDF\xBF"sv, u"\u07FF"s },
        { "\xE0\xA0\x80"sv, u"\u0800"s },
        { "\xEF\xBF\xBF"sv, u"\uFFFF"s },
        { "\xF0\x90\x80\x80"sv, u"\U00010000"s },
        { "\xF4\x8F\xBF\xBF"sv, u"\U0010FFFF"s },
        { "\xED\x9F\xBF"sv, u"\uD7FF"s }, // just below the surrogates
        { "\xEE\x80\x80"sv, u"\uE000"s }, // just above them
        { "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"sv, u"Привет"s },
        { "a\xE2\x80\x94z"sv, u"a\u2014z"s },
        { "\xF0\x9F\x98\x80!"sv, u"\U0001F600!"s },
        { "\xEF\xBF\xBD"sv, u"\uFFFD"s }, // a real U+FFFD is text like any other
        // Overlong forms: the lead (or the second byte) already breaks off.
        { "\xC0\x80"sv, replacements(2) },
        { "\xC1\xBF"sv, replacements(2) },
        { "\xE0\x80\x80"sv, replacements(3) },
        { "\xE0\x9F\xBF"sv, replacements(3) },
        { "\xF0\x80\x80\x80"sv, replacements(4) },
        { "\xF0\x8F\xBF\xBF"sv, replacements(4) },
        // Surrogates written as UTF-8 are not text.
        { "\xED\xA0\x80"sv, replacements(3) },
        { "\xED\xBF\xBF"sv, replacements(3) },
        { "\xED\xA0\xBD\xED\xB8\x80"sv, replacements(6) },
        // Above U+10FFFF, and bytes that never lead.
        { "\xF4\x90\x80\x80"sv, replacements(4) },
        { "\xF5\x80\x80\x80"sv, replacements(4) },
        { "\xF8\x88\x80\x80\x80"sv, replacements(5) },
        { "a\xFE\xFF" "b"sv, u"a\uFFFD\uFFFDb"s },
        { "\x80"sv, replacements(1) },
        { "a\x80\xBF" "b"sv, u"a\uFFFD\uFFFDb"s },
        // A sequence broken off by a byte that cannot continue it: one U+FFFD
        // for what was well formed so far, and the byte starts afresh.
        { "\xE2\x80" "A"sv, u"\uFFFDA"s },
        { "\xE2" "A"sv, u"\uFFFDA"s },
        { "\xF0\x9F\x98" "A"sv, u"\uFFFDA"s },
        { "\xC3\xC3\xA9"sv, u"\uFFFD\u00E9"s },
        { "\xE2\x80\xE2\x80\x94"sv, u"\uFFFD\u2014"s },
        { "\xF0\x9F" "A\x98\x80"sv, u"\uFFFDA\uFFFD\uFFFD"s },
        // ...and one cut off by the end of the text.
        { "ab\xC3"sv, u"ab\uFFFD"s },
        { "ab\xE2\x80"sv, u"ab\uFFFD"s },
        { "\xF0\x9F\x98"sv, replacements(1) },
    };
    // Each case runs twice, converted whole and appended after "<", and both must yield the same
    // text; the message prints the bytes escaped.
    for (const auto& test : cases) {
        EXPECT_EQ(utf8ToUtf16(test.bytes), test.expected) << ::testing::PrintToString(std::string(test.bytes));
        std::u16string appended = u"<";
        appendUtf16(appended, test.bytes);
        EXPECT_EQ(appended, u"<" + test.expected) << "appending keeps what was there";
    }
}

TEST(Utf, Utf16ToUtf8)
{
    // Worked example: in {D83D, D83D, DE00} the first high surrogate is followed by another high
    // one, so it alone becomes U+FFFD, and the second pairs with DE00 to give U+1F600.
    const std::pair<std::u16string, std::string_view> cases[] = {
        { u""s, ""sv },
        { u"plain ASCII\n"s, "plain ASCII\n"sv },
        { units({ 0, u'a' }), "\x00"sv "a"sv },
        { u"\u007F\u0080"s, "\x7F\xC2\x80"sv },
        { u"\u07FF\u0800"s, "\xDF\xBF\xE0\xA0\x80"sv },
        { u"\uFFFF"s, "\xEF\xBF\xBF"sv },
        { u"Привет"s, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"sv },
        { u"a\u2014z"s, "a\xE2\x80\x94z"sv },
        { u"\U00010000\U0001F600\U0010FFFF"s, "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"sv },
        // A surrogate without its partner becomes U+FFFD; what follows is kept.
        { units({ 0xD83D }), "\xEF\xBF\xBD"sv },
        { units({ 0xD83D, u'a' }), "\xEF\xBF\xBD" "a"sv },
        { units({ 0xDE00 }), "\xEF\xBF\xBD"sv },
        { units({ u'a', 0xDE00, u'b' }), "a\xEF\xBF\xBD" "b"sv },
        { units({ 0xDE00, 0xD83D }), "\xEF\xBF\xBD\xEF\xBF\xBD"sv }, // the halves in the wrong order
        { units({ 0xD83D, 0xD83D, 0xDE00 }), "\xEF\xBF\xBD\xF0\x9F\x98\x80"sv },
        { units({ 0xD83D, 0xDE00, 0xDE00 }), "\xF0\x9F\x98\x80\xEF\xBF\xBD"sv },
    };
    // As with the UTF-8 cases, both the returning and the appending form are checked.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(utf16ToUtf8(text), expected) << ::testing::PrintToString(text);
        std::string appended = "<";
        appendUtf8(appended, text);
        EXPECT_EQ(appended, "<" + std::string(expected)) << "appending keeps what was there";
    }
}

TEST(Utf, AppendsOneCodePoint)
{
    // Each code point with its expected UTF-8 and UTF-16; surrogates, 0x110000 and 0xFFFFFFFF are
    // not scalar values and must come out as U+FFFD in both encodings.
    const std::tuple<char32_t, std::string_view, std::u16string> cases[] = {
        { 0x41, "A"sv, u"A"s },
        { 0xE9, "\xC3\xA9"sv, u"\u00E9"s },
        { 0x2014, "\xE2\x80\x94"sv, u"\u2014"s },
        { 0xFFFD, "\xEF\xBF\xBD"sv, u"\uFFFD"s },
        { 0x1F600, "\xF0\x9F\x98\x80"sv, units({ 0xD83D, 0xDE00 }) },
        { 0x10FFFF, "\xF4\x8F\xBF\xBF"sv, units({ 0xDBFF, 0xDFFF }) },
        // Not scalar values: written as U+FFFD.
        { 0xD800, "\xEF\xBF\xBD"sv, u"\uFFFD"s },
        { 0xDFFF, "\xEF\xBF\xBD"sv, u"\uFFFD"s },
        { 0x110000, "\xEF\xBF\xBD"sv, u"\uFFFD"s },
        { 0xFFFFFFFF, "\xEF\xBF\xBD"sv, u"\uFFFD"s },
    };
    // Appending after "x" shows that the earlier contents are kept. The code point is cast to
    // uint32_t because char32_t has no usable stream output in C++20.
    for (const auto& [codePoint, utf8, utf16] : cases) {
        std::string bytes = "x";
        appendUtf8(bytes, codePoint);
        EXPECT_EQ(bytes, "x" + std::string(utf8)) << std::hex << static_cast<std::uint32_t>(codePoint);
        std::u16string text = u"x";
        appendUtf16(text, codePoint);
        EXPECT_EQ(text, u"x" + utf16) << std::hex << static_cast<std::uint32_t>(codePoint);
    }
}

TEST(Utf, SurrogatePairs)
{
    // The high range is D800 to DBFF and the low range is DC00 to DFFF; each check sits on one
    // side of a boundary.
    EXPECT_FALSE(isHighSurrogate(0xD7FF));
    EXPECT_TRUE(isHighSurrogate(0xD800));
    EXPECT_TRUE(isHighSurrogate(0xDBFF));
    EXPECT_FALSE(isHighSurrogate(0xDC00));
    EXPECT_TRUE(isLowSurrogate(0xDC00));
    EXPECT_TRUE(isLowSurrogate(0xDFFF));
    EXPECT_FALSE(isLowSurrogate(0xE000));
    // Worked example: 0x10000 splits into D800 DC00 and 0x10FFFF into DBFF DFFF, the two ends of
    // the pair space.
    EXPECT_EQ(highSurrogateOf(0x10000), 0xD800);
    EXPECT_EQ(lowSurrogateOf(0x10000), 0xDC00);
    EXPECT_EQ(highSurrogateOf(0x10FFFF), 0xDBFF);
    EXPECT_EQ(lowSurrogateOf(0x10FFFF), 0xDFFF);
    // Every supplementary code point is split and recombined. ASSERT stops at the first failure,
    // so one broken split reports once rather than a million times.
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        const char16_t high = highSurrogateOf(c);
        const char16_t low = lowSurrogateOf(c);
        ASSERT_TRUE(isHighSurrogate(high) && isLowSurrogate(low)) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(combineSurrogates(high, low), c);
    }
}

// What a sequence is, as a scanner that must tell a sequence cut off by the
// end of its bytes from a broken one sees it.
TEST(Utf, ReadsOneSequence)
{
    using Kind = Utf8Sequence::Kind;
    // Each case gives the bytes, the kind, the number of bytes consumed and the code point.
    // Truncated means the bytes end inside a well-formed prefix; IllFormed means a byte cannot
    // continue it. "\xE0\x80" is IllFormed with length 1 because 0x80 cannot follow 0xE0, even
    // though the bytes also stop there.
    const std::tuple<std::string_view, Kind, int, char32_t> cases[] = {
        { "a"sv, Kind::WellFormed, 1, U'a' },
        { "\xC3\xA9xyz"sv, Kind::WellFormed, 2, U'\u00E9' },
        { "\xE2\x80\x94"sv, Kind::WellFormed, 3, U'\u2014' },
        { "\xF0\x9F\x98\x80"sv, Kind::WellFormed, 4, U'\U0001F600' },
        { "\xC3"sv, Kind::Truncated, 1, 0xFFFD },
        { "\xE2\x80"sv, Kind::Truncated, 2, 0xFFFD },
        { "\xF0\x9F\x98"sv, Kind::Truncated, 3, 0xFFFD },
        { "\xE2\x80" "a"sv, Kind::IllFormed, 2, 0xFFFD },
        { "\xF0\x9F\x98" "a"sv, Kind::IllFormed, 3, 0xFFFD },
        { "\xE0\x80"sv, Kind::IllFormed, 1, 0xFFFD }, // overlong, though cut off too
        { "\xED\xA0"sv, Kind::IllFormed, 1, 0xFFFD },
        { "\xF4\x90"sv, Kind::IllFormed, 1, 0xFFFD },
        { "\x80"sv, Kind::IllFormed, 1, 0xFFFD },
        { "\xC1"sv, Kind::IllFormed, 1, 0xFFFD },
        { "\xF5"sv, Kind::IllFormed, 1, 0xFFFD },
    };
    for (const auto& [bytes, kind, length, codePoint] : cases) {
        // The size is passed explicitly, so the reader knows where the bytes end and can report
        // Truncated rather than reading on.
        const Utf8Sequence sequence
            = readUtf8Sequence(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(sequence.kind, kind) << ::testing::PrintToString(std::string(bytes));
        EXPECT_EQ(sequence.length, length) << ::testing::PrintToString(std::string(bytes));
        EXPECT_EQ(sequence.codePoint, codePoint) << ::testing::PrintToString(std::string(bytes));
    }
}

TEST(Utf, TellsWellFormedUtf8)
{
    // Empty text counts as well formed, while text cut off inside a sequence does not, although
    // readUtf8Sequence reports that case as its own kind.
    const std::pair<std::string_view, bool> cases[] = {
        { ""sv, true },
        { "abc"sv, true },
        { "\xD0\x9F\xE2\x80\x94\xF0\x9F\x98\x80"sv, true },
        { "\xEF\xBB\xBF" "a"sv, true },
        { "ab\xC3"sv, false },
        { "\xC0\x80"sv, false },
        { "\xED\xA0\x80"sv, false },
        { "\xF4\x90\x80\x80"sv, false },
        { "a\xFF"sv, false },
        { "\xE9t\xE9"sv, false }, // Latin-1
    };
    for (const auto& [bytes, wellFormed] : cases)
        EXPECT_EQ(isWellFormedUtf8(bytes), wellFormed) << ::testing::PrintToString(std::string(bytes));
}

TEST(Utf, EveryCodePointRoundTrips)
{
    // Both buffers are reused across iterations and cleared before each use.
    std::string utf8;
    std::u16string utf16;
    // Surrogates are skipped because they have no encoding of their own; every other value up to
    // 0x10FFFF is tried.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (isSurrogate(c))
            continue;
        utf8.clear();
        appendUtf8(utf8, c);
        // decodeUtf8 advances the index it is given, so i equal to the size shows that one call
        // consumed the whole encoding.
        std::size_t i = 0;
        ASSERT_EQ(decodeUtf8(utf8, i), c) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(i, utf8.size());
        ASSERT_TRUE(isWellFormedUtf8(utf8));
        utf16.clear();
        appendUtf16(utf16, c);
        // Below 0x10000 a value takes one unit, and from 0x10000 it takes a surrogate pair.
        ASSERT_EQ(utf16.size(), c < 0x10000 ? 1u : 2u);
        i = 0;
        ASSERT_EQ(decodeUtf16(utf16, i), c) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(i, utf16.size());
        ASSERT_EQ(utf8ToUtf16(utf8), utf16);
        ASSERT_EQ(utf16ToUtf8(utf16), utf8);
    }
}

std::u16string icuUtf8ToUtf16(std::string_view text)
{
    // One UTF-16 unit per input byte is always enough room, since no UTF-8 byte yields more than
    // one unit. length receives the count actually written, and the string is trimmed to it.
    std::u16string out(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Passing 0xFFFD as the substitute makes ICU replace ill-formed input instead of failing.
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
        static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string icuUtf16ToUtf8(std::u16string_view text)
{
    // Three bytes per unit always suffice: a single unit, or an unpaired surrogate replaced by
    // U+FFFD, takes at most three bytes, and a pair takes four bytes for two units.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
        static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Bookmark titles and other settings were written and read through the
// platform's converter; reading them through this module must give the same
// text, whatever bytes the settings hold.
TEST(Utf, ReadsAnyBytesAsThePlatformConverterDoes)
{
    std::string bytes;
    // Every two-byte input, 65536 in all, compared exactly.
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            bytes = { static_cast<char>(first), static_cast<char>(second) };
            ASSERT_EQ(utf8ToUtf16(bytes), icuUtf8ToUtf16(bytes)) << ::testing::PrintToString(bytes);
        }
    }
    // Lead bytes, the edges of the second-byte ranges and plain letters, so
    // that broken and cut-off sequences of every length turn up often.
    const unsigned char alphabet[] = { 'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE1,
        0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF };
    // A fixed seed makes each run draw the same inputs, so a failure reproduces.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    // Lengths up to 12 let several sequences of up to four bytes follow one another.
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 200000; ++round) {
        bytes.resize(static_cast<std::size_t>(length(random)));
        for (char& byte : bytes)
            byte = static_cast<char>(alphabet[pick(random)]);
        ASSERT_EQ(utf8ToUtf16(bytes), icuUtf8ToUtf16(bytes)) << ::testing::PrintToString(bytes);
    }
}

TEST(Utf, WritesAnyUnitsAsThePlatformConverterDoes)
{
    // The edges of each UTF-8 length and of both surrogate ranges, so that lone, paired and
    // misordered surrogates turn up often.
    const char16_t alphabet[] = { u'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
        0xFFFD, 0xFFFF };
    std::mt19937 random(20240612);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    // Short texts of up to eight units keep each comparison cheap across 100000 rounds.
    std::uniform_int_distribution<int> length(1, 8);
    std::u16string text;
    for (int round = 0; round < 100000; ++round) {
        text.resize(static_cast<std::size_t>(length(random)));
        for (char16_t& unit : text)
            unit = alphabet[pick(random)];
        ASSERT_EQ(utf16ToUtf8(text), icuUtf16ToUtf8(text)) << ::testing::PrintToString(text);
    }
}

}
}
