/*
 * Turns a tap on the page into what it points at: the word to look up, the link or nearby bookmark
 * under it, and, for a link into a notes body, the text and pictures a popup shows. noteContent
 * walks the target body paragraph by paragraph through Book. It uses startsTitle on the contents
 * list to find where the note ends, and pictureParagraph to keep pictures after the paragraph
 * buffer is reused.
 */
#include "view/Taps.h"

#include "reading/Book.h"
#include "reading/FileState.h"
#include "platform/Locale.h"

#include <algorithm>

namespace zelbo {

bool isWordCharacter(char16_t c)
{
    return c == u'\'' || c == u'-' || isLetter(c) || isCombiningMark(c);
}

WordSpan wordAround(std::u16string_view text, std::int32_t offset)
{
    const auto size = static_cast<std::int32_t>(text.size());
    if (offset < 0 || offset >= size)
        return {};
    auto word = [&](std::int32_t i) { return isWordCharacter(text[static_cast<std::size_t>(i)]); };
    // Both scans begin at offset + 1, so the tapped character joins the word only if it is a word
    // character. In "a, bc", a tap on the space (2) or on 'b' (3) gives {3, 2}; a tap on the comma
    // (1) leaves start and end at 2, which is the empty span.
    std::int32_t start = offset + 1;
    while (start > 0 && word(start - 1))
        --start;
    std::int32_t end = offset + 1;
    while (end < size && word(end))
        ++end;
    if (end <= start)
        return {};
    return { start, end - start };
}

const LinkTriple* linkAt(const Paragraph& paragraph, std::int32_t offset)
{
    for (const LinkTriple& link : paragraph.links) {
        if (link.start <= offset && offset < link.start + link.length)
            return &link;
    }
    return nullptr;
}

int bookmarkNear(const FileState& state, const Position& tapped)
{
    const int index = state.findEntry(tapped, FindMode::BookmarkAtOrBefore);
    if (index < 0 || index >= state.entryCount())
        return -1;
    const Position mark = state.entryPosition(index);
    // The mark must be in the tapped body and paragraph, at most three characters back: with the
    // tap at offset 10, a mark at 7 counts and one at 6 does not.
    if (mark.body != tapped.body || mark.paragraph != tapped.paragraph || mark.offset < tapped.offset - 3)
        return -1;
    return index;
}

namespace {

// Whether a section title of the contents list starts in the paragraph.
bool startsTitle(const FileState* contents, std::int32_t body, std::int32_t paragraph)
{
    if (!contents)
        return false;
    const Position start { paragraph, 0, body };
    // Entries from the lower bound on are taken to be in position order, so the first one outside
    // the paragraph ends the search; bookmarks there are skipped, and any other entry is a title.
    for (int i = contents->findEntry(start, FindMode::LowerBound); i < contents->entryCount(); ++i) {
        const ContentsEntry& entry = contents->entries()[static_cast<std::size_t>(i)];
        if (entry.position.body != body || entry.position.paragraph != paragraph)
            return false;
        if (!entry.isBookmark())
            return true;
    }
    return false;
}

}

namespace {

// A picture paragraph of its own, whatever becomes of the one it is copied
// from.
Paragraph pictureParagraph(const Paragraph& paragraph)
{
    Paragraph picture;
    picture.flags = ParagraphFlag::Picture;
    picture.length = paragraph.length;
    // getParagraph refills the caller's one buffer on every pass, so the picture takes its own
    // text, a new attribute array of the same size, and the first link, whose target noteContent
    // checked.
    picture.text = SharedArray<char16_t>::copyOf({ paragraph.text.data(), paragraph.text.size() });
    picture.attributes = SharedArray<std::uint16_t>(paragraph.text.size());
    picture.links = SharedArray<LinkTriple>(1);
    picture.links[0] = paragraph.links[0];
    return picture;
}

}

PopupContent noteContent(Book& book, const FileState* contents, const Position& target, std::size_t limit)
{
    PopupContent note;
    std::u16string& text = note.text;
    const std::int32_t count = book.paragraphCount(target.body);
    // The note's own title may come first (the link names the section that
    // holds it); the next title or link target after the note's text ends it.
    bool seenText = false;
    Paragraph paragraph;
    // The limit is checked only before each paragraph, so the last one added can overshoot; the
    // trim after the loop cuts it back.
    for (std::int32_t p = std::max(target.paragraph, 0); p < count && text.size() < limit; ++p) {
        const bool title = startsTitle(contents, target.body, p);
        // Titles and link targets end the note only after text or a picture was taken, so the
        // note's own title does not end it at once.
        if (seenText && (title || book.isLinkTarget(target.body, p)))
            break;
        book.getParagraph(paragraph, target.body, p);
        if ((paragraph.flags & ParagraphFlag::Picture) && !paragraph.links.empty() && paragraph.links[0].target) {
            note.pictures.push_back({ text.size(), pictureParagraph(paragraph) });
            seenText = true;
            continue;
        }
        std::u16string_view line(paragraph.text.data(), static_cast<std::size_t>(std::max(paragraph.length, 0)));
        // An offset past the end of the first paragraph leaves an empty line, which is skipped as
        // blank.
        if (p == target.paragraph)
            line.remove_prefix(std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(target.offset, 0))));
        const bool blank = std::all_of(line.begin(), line.end(), [](char16_t c) { return c == u' ' || c == u'\u00A0'; });
        if (blank)
            continue;
        if (!title)
            seenText = true;
        if (!text.empty())
            text += u'\n';
        text += line;
    }
    if (text.size() > limit) {
        text.resize(limit);
        // A picture placed exactly at the limit stays, at the end of the text.
        std::erase_if(note.pictures, [&](const PopupPicture& picture) { return picture.offset > limit; });
    }
    return note;
}

bool isWebAddress(std::u16string_view target)
{
    for (std::u16string_view scheme : { std::u16string_view(u"http://"), std::u16string_view(u"https://"), std::u16string_view(u"mailto:") }) {
        if (target.size() > scheme.size()
            && std::equal(scheme.begin(), scheme.end(), target.begin(), [](char16_t a, char16_t b) {
                   return a == (b >= u'A' && b <= u'Z' ? static_cast<char16_t>(b - u'A' + u'a') : b);
               }))
            return true;
    }
    return false;
}

}
