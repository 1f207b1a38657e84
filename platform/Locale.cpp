/*
 * Wraps ICU for locale-aware text work: sort keys from cached collators keyed by Windows locale
 * identifier (LCID), letter and combining-mark tests, mark removal after NFC composition, and
 * lowercasing with or without keeping unit offsets. It also converts between LCIDs, ICU locale
 * names and language tags. Collators are opened once per LCID under a mutex and kept for the life
 * of the process; the other functions hold no state of their own.
 */
#include "platform/Locale.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <map>
#include <memory>
#include <mutex>

namespace zelbo {

namespace {

// Lets unique_ptr close a collator with ucol_close.
struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPointer = std::unique_ptr<UCollator, CollatorCloser>;

// Collators by Windows locale identifier, opened on first use and kept: a
// dictionary lookup asks for many keys in the same locale.
std::mutex collatorLock;
// Entries are never removed, so pointers handed out by collatorFor stay valid. The map is read and
// written only under collatorLock.
std::map<std::uint32_t, CollatorPointer> collators;

UCollator* collatorFor(std::uint32_t locale)
{
    auto it = collators.find(locale);
    if (it != collators.end())
        return it->second.get();
    std::string name = localeNameOf(locale);
    // An LCID ICU does not know (empty name) uses ICU's default locale. If that open fails, the
    // root collator is opened with an empty name.
    const char* localeName = name.empty() ? uloc_getDefault() : name.c_str();
    UErrorCode status = U_ZERO_ERROR;
    CollatorPointer collator(ucol_open(localeName, &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
        if (U_FAILURE(status))
            return nullptr;
    }
    // Secondary strength: accents still count, case does not.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    UCollator* result = collator.get();
    collators.emplace(locale, std::move(collator));
    // The map owns the collator; callers only borrow the returned pointer.
    return result;
}

}

std::string sortKey(std::uint32_t locale, std::u16string_view text)
{
    // The lock covers both the cache lookup and the sort-key call on the shared collator.
    std::lock_guard guard(collatorLock);
    UCollator* collator = collatorFor(locale);
    // Without any collator every text gets the empty key, so all texts compare equal.
    if (!collator)
        return {};
    // The first guess is 4 bytes per unit plus 16, so 3 units get 28 bytes. When the key does not
    // fit, ICU returns the full length, and the second call fills the enlarged buffer.
    std::string key(text.size() * 4 + 16, '\0');
    const auto length = static_cast<int32_t>(text.size());
    int32_t needed = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
        static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(needed));
        needed = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    // ICU counts the terminating zero; the key is the bytes before it.
    key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
    return key;
}

bool isLetter(char16_t c)
{
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

bool isCombiningMark(char16_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

std::u16string withoutCombiningMarks(std::u16string_view text)
{
    std::u16string composed(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    const auto length = static_cast<int32_t>(text.size());
    // Text that is already in NFC is kept as it is, with no copy through the normalizer.
    if (U_SUCCESS(status) && !text.empty() && !unorm2_isNormalized(nfc, text.data(), length, &status)
        && U_SUCCESS(status)) {
        int32_t written = unorm2_normalize(nfc, text.data(), length, composed.data(), length, &status);
        // A few characters (some Devanagari letters) decompose even in NFC.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            status = U_ZERO_ERROR;
            composed.resize(static_cast<std::size_t>(written));
            written = unorm2_normalize(nfc, text.data(), length, composed.data(), written, &status);
        }
        // If normalization still fails, the original text is used unchanged.
        if (U_SUCCESS(status))
            composed.resize(static_cast<std::size_t>(written));
        else
            composed = text;
    }
    std::u16string kept;
    kept.reserve(composed.size());
    for (std::size_t i = 0; i < composed.size();) {
        const std::size_t start = i;
        UChar32 c;
        // Stepping by code point drops a mark written as a surrogate pair whole. Because NFC runs
        // first, e followed by U+0301 becomes the single letter U+00E9 and keeps its accent; only
        // marks with no precomposed form are removed.
        U16_NEXT(composed.data(), i, composed.size(), c);
        if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0)
            kept.append(composed, start, i - start);
    }
    return kept;
}

std::u16string lowercase(std::u16string_view text)
{
    if (text.empty())
        return {};
    const auto length = static_cast<int32_t>(text.size());
    std::u16string lowered(text.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // A null locale is ICU's default locale, which follows the user's.
    int32_t needed = u_strToLower(lowered.data(), length, text.data(), length, nullptr, &status);
    // Lowercasing can lengthen text: U+0130 becomes i plus a combining dot above. On overflow the
    // buffer takes the reported length and the call is repeated.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.assign(static_cast<std::size_t>(needed), u'\0');
        status = U_ZERO_ERROR;
        needed = u_strToLower(lowered.data(), needed, text.data(), length, nullptr, &status);
    }
    // On failure the text is returned unchanged rather than half converted.
    if (U_FAILURE(status))
        return std::u16string(text);
    lowered.resize(static_cast<std::size_t>(needed));
    return lowered;
}

void lowercaseKeepingOffsets(std::u16string_view text, std::u16string& out)
{
    // The output always has exactly the input's length, so offsets found in it apply to the input.
    out.resize(text.size());
    if (text.empty())
        return;
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = u_strToLower(out.data(), length, text.data(), length, nullptr, &status);
    // When full-string lowercasing changes the length or fails, the result is redone unit by unit
    // with simple case mapping.
    if (U_SUCCESS(status) && written == length)
        return;
    // Offsets must stay those of the text: one unit for one unit.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Surrogates are left as they are, and a mapping outside the BMP keeps the original unit,
        // so each output unit corresponds to the input unit at the same index.
        const UChar32 lowered = U16_IS_SURROGATE(c) ? c : u_tolower(c);
        out[i] = lowered <= 0xFFFF ? static_cast<char16_t>(lowered) : c;
    }
}

bool localeIdKnown(std::uint32_t locale)
{
    return !localeNameOf(locale).empty();
}

std::string localeNameOf(std::uint32_t locale)
{
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_getLocaleForLCID(locale, name, sizeof name, &status);
    // A name that filled the buffer without a terminator counts as unknown, like a failed lookup.
    if (U_FAILURE(status) || length <= 0 || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return name;
}

std::uint32_t defaultLocaleId()
{
    std::uint32_t locale = uloc_getLCID(uloc_getDefault());
    // When ICU has no LCID for the default locale, 0x7F is returned instead of 0.
    return locale != 0 ? locale : 0x7F;
}

std::uint32_t localeIdOfTag(std::string_view tag)
{
    // An empty or over-long tag gives 0, as does a tag ICU cannot canonicalize or one without a
    // language.
    if (tag.empty() || tag.size() >= ULOC_FULLNAME_CAPACITY)
        return 0;
    const std::string given(tag);
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(given.c_str(), canonical, sizeof canonical, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return 0;
    char language[ULOC_LANG_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_getLanguage(canonical, language, sizeof language, &status);
    if (U_FAILURE(status) || language[0] == '\0')
        return 0;
    // Windows names a language's main locale with its region (0x409, not the
    // neutral 0x09), so a bare language takes the region ICU thinks likely.
    char country[ULOC_COUNTRY_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_getCountry(canonical, country, sizeof country, &status);
    // Example: "fr" has no region, and its likely subtags give France, so "fr_FR" is looked up.
    if (U_SUCCESS(status) && country[0] == '\0') {
        char likely[ULOC_FULLNAME_CAPACITY] = {};
        status = U_ZERO_ERROR;
        uloc_addLikelySubtags(canonical, likely, sizeof likely, &status);
        char likelyCountry[ULOC_COUNTRY_CAPACITY] = {};
        UErrorCode countryStatus = U_ZERO_ERROR;
        if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING)
            uloc_getCountry(likely, likelyCountry, sizeof likelyCountry, &countryStatus);
        if (U_SUCCESS(countryStatus) && likelyCountry[0] != '\0') {
            std::string withRegion = std::string(language) + "_" + likelyCountry;
            // If the language with its likely region has no LCID, the canonical tag's own LCID is
            // used below.
            if (std::uint32_t locale = uloc_getLCID(withRegion.c_str()); locale != 0)
                return locale;
        }
    }
    // A tag that has a region maps directly here; ICU returns 0 when it knows no LCID.
    return uloc_getLCID(canonical);
}

}
