/*
 * ReadingView owns the book and a PageFormatter made for it, and keeps the page geometry and
 * display settings. Each movement opens a DrawContext on the measuring device and asks the
 * formatter to lay out forward from a position, backward to one, or around one. When that changes
 * the page, it hides the popup and invalidates the window through the host. relayout recomputes
 * the geometry from the client rectangle, passes it to the formatter, and reformats from the
 * current start, so a resize or new settings keep the reading place.
 */
#include "layout/ReadingView.h"

#include "reading/Book.h"
#include "reading/FileState.h"

#include <algorithm>

namespace zelbo {

ReadingView::ReadingView(FontCache& cache, DrawDevice& measuringDevice, const DisplaySettings& settings,
    ReadingViewHost* host)
    : m_cache(cache)
    , m_device(measuringDevice)
    , m_host(host ? host : &m_defaultHost)
    , m_settings(settings)
{
    m_cache.setFontCacheLimit(settings.fontCacheSize);
    m_cache.configureFonts(settings.fontFace, settings.fontSize, settings.fontBold, settings.clearType,
        settings.orientation);
}

ReadingView::~ReadingView()
{
    // Saved while the book and formatter still exist; savePosition needs both.
    savePosition();
    // The formatter refers to the book.
    m_formatter.reset();
}

void ReadingView::applyDisplaySettings(const DisplaySettings& settings)
{
    m_settings = settings;
    m_cache.configureFonts(settings.fontFace, settings.fontSize, settings.fontBold, settings.clearType,
        settings.orientation);
    // Only an attached book has a formatter here; one made later in attachBook reads the same
    // values from m_settings.
    if (m_formatter) {
        m_formatter->setJustify(settings.justify);
        m_formatter->setHyphenate(settings.hyphenate);
    }
    relayout();
}

void ReadingView::resize(std::int32_t width, std::int32_t height)
{
    // A zero size is ignored, keeping the last geometry and layout.
    if (width == 0 || height == 0)
        return;
    m_geometry.clientRect = { 0, 0, width, height };
    relayout();
}

void ReadingView::savePosition()
{
    if (m_book && m_formatter)
        m_book->savePosition(m_host->currentBookPosition(m_formatter->start()));
}

FileState* ReadingView::fileState() const
{
    return m_book ? &m_book->fileState() : nullptr;
}

void ReadingView::attachBook(std::unique_ptr<Book> book)
{
    // The outgoing book's position is saved before its formatter is destroyed.
    savePosition();
    m_formatter.reset();
    m_book = std::move(book);
    if (m_book) {
        m_formatter = std::make_unique<PageFormatter>(*m_book);
        m_formatter->setJustify(m_settings.justify);
        m_formatter->setHyphenate(m_settings.hyphenate);
        // The new book opens at the position saved in its file state.
        m_formatter->setStart(m_book->fileState().position());
        // The find position starts at the document end.
        m_findPosition = m_formatter->documentEnd();
        m_host->clearHistory();
        // Records the new book's start in its file state right away.
        savePosition();
    }
    // Runs even without a book, so the geometry and entry box follow the settings.
    relayout();
    hidePopup();
    invalidateAll();
}

void ReadingView::relayout()
{
    m_geometry.compute(m_geometry.clientRect, m_settings.orientation, m_settings.columns, m_settings.bottomMargin,
        m_settings.showProgress);
    DrawContext context(m_cache, m_device);
    // The entry box is at most 200 wide and centred, with its top at 20 and its height set by the
    // font selected here. Example: page width 480 gives left 140 and right 340.
    const std::int32_t width = std::min(m_geometry.pageWidth, 200);
    context.selectRelativeFont(3, 0, false);
    m_entryBox = { (m_geometry.pageWidth - width) / 2, 20, (m_geometry.pageWidth - width) / 2 + width,
        24 + context.lineMetrics().lineHeight };
    if (m_formatter) {
        m_formatter->setGeometry(m_geometry.columnWidth, m_settings.margins, m_geometry.textHeight,
            m_geometry.columns, m_settings.orientation);
        formatFromStart(context);
    }
    hidePopup();
}

void ReadingView::formatFromStart(DrawContext& context)
{
    // The start is where a page began, or a position saved in the book's
    // file state, which is kept by file name: a book of the same name may
    // hold fewer paragraphs, shorter ones or fewer bodies.
    PageFormatter& page = *m_formatter;
    Position start = page.start();
    // A body the book lacks falls back to body 0 at its paragraph count. That is past its last
    // paragraph, so the next branch lays out body 0's last page.
    if (start.body > 0 && m_book->paragraphCount(start.body) <= 0)
        start = { m_book->paragraphCount(0), 0, 0 };
    const std::int32_t count = m_book->paragraphCount(start.body);
    // Past the body's end: the page ending at the document end, or, if that fails, the page from
    // the body's first paragraph.
    if (start.paragraph >= count) {
        page.setStart({ 0, 0, start.body });
        if (!page.formatBackward(context, page.documentEnd(), Position {}))
            page.formatForward(context, { 0, 0, start.body });
        return;
    }
    // An offset past the paragraph goes to the page showing its last character. Example: length 50
    // and offset 80 give offset 49, and an empty paragraph gives 0.
    if (start.paragraph >= 0 && start.offset > m_book->paragraphLength(start.body, start.paragraph)) {
        const std::int32_t last = std::max(m_book->paragraphLength(start.body, start.paragraph) - 1, 0);
        page.formatContaining(context, { start.paragraph, last, start.body });
        return;
    }
    page.formatForward(context, start);
}

void ReadingView::goToPosition(Position position)
{
    if (!m_formatter)
        return;
    DrawContext context(m_cache, m_device);
    // Always repaints, unlike showPosition, which repaints only when formatContaining reports
    // success.
    m_formatter->formatForward(context, position);
    hidePopup();
    invalidateAll();
}

void ReadingView::showPosition(Position position)
{
    if (!m_formatter)
        return;
    DrawContext context(m_cache, m_device);
    if (m_formatter->formatContaining(context, position)) {
        hidePopup();
        invalidateAll();
    }
}

void ReadingView::scrollView(bool backward, std::int32_t kind)
{
    if (!m_formatter)
        return;
    PageFormatter& page = *m_formatter;
    // At the start going back, or at the end going forward, nothing happens and nothing repaints.
    if (backward ? page.atDocumentStart() : page.atDocumentEnd())
        return;
    DrawContext context(m_cache, m_device);
    const auto& lines = page.lines();
    // lines() ends with the sentinel once a page has been formatted; a page
    // without text lines (a line taller than the page stopped it) has only
    // that, and a view whose book never formatted has nothing at all.
    const std::size_t textLines = lines.empty() ? 0 : lines.size() - 1;
    const Position body { 0, 0, page.start().body };
    switch (kind) {
    case Line:
        if (backward) {
            // Without a last line, the page that ends where this one starts.
            Position last = textLines > 0 ? lines[textLines - 1].position : page.start();
            page.formatBackward(context, last, page.start());
        } else if (textLines > 0) {
            // One line on: the new page starts at the second line. With a single text line,
            // lines[1] is the sentinel, so the page starts after it.
            page.formatForward(context, lines[1].position);
        } else {
            // Nothing is shown because the first line does not fit: step over it.
            Position next = page.start();
            Paragraph paragraph;
            page.book().getParagraph(paragraph, next.body, next.paragraph);
            std::vector<LayoutLine> rest;
            // The first paragraph is laid out with a height limit of 1 << 30, so the too-tall line
            // is produced, and rest[1] is the line after it. With a single line, next stays at the
            // page start until normalizeForward moves it.
            layoutParagraph(page.lineSettings(), context, paragraph, next, rest, 1 << 30);
            if (rest.size() > 1)
                next = rest[1].position;
            page.normalizeForward(next);
            page.formatForward(context, next);
        }
        break;
    case Page:
        if (backward)
            page.formatBackward(context, page.start(), Position {});
        else
            page.formatForward(context, page.end());
        break;
    case BodyEnd:
        // History is pushed before the jump to a body end.
        m_host->pushHistory();
        if (backward)
            page.formatForward(context, body);
        else
            page.formatBackward(context, page.documentEnd(), Position {});
        break;
    default:
        // An unknown kind returns without hiding the popup or repainting.
        return;
    }
    hidePopup();
    invalidateAll();
}

void ReadingView::goToPercent(std::int32_t percent)
{
    if (!m_formatter || percent < 0 || percent > 100)
        return;
    m_host->pushHistory();
    // Of the body shown; 100 (which names no paragraph) is its last page.
    const std::int32_t body = m_formatter->start().body;
    const std::int64_t count = m_book->paragraphCount(body);
    // count is 64-bit so percent * count cannot overflow. Example: 250 paragraphs at 40 give
    // target 100; at 100 the target 250 equals count, so the last page is shown.
    const auto target = static_cast<std::int32_t>(percent * count / 100);
    if (target < count)
        goToPosition({ target, 0, body });
    else
        goToLastPage();
}

void ReadingView::goToLastPage()
{
    if (!m_formatter)
        return;
    DrawContext context(m_cache, m_device);
    if (m_formatter->formatBackward(context, m_formatter->documentEnd(), Position {})) {
        hidePopup();
        invalidateAll();
    }
}

void ReadingView::nextSection()
{
    FileState* contents = fileState();
    if (!m_formatter || !contents)
        return;
    const Position e = m_formatter->end();
    if (!(e < m_formatter->documentEnd()))
        return;
    // The first entry at or after the page end. An entry exactly at the end is skipped, so the
    // target always lies beyond this page.
    int index = contents->findEntry(e, FindMode::LowerBound);
    if (index < contents->entryCount() && contents->entryPosition(index) == e)
        ++index;
    if (index >= contents->entryCount())
        return;
    Position target = contents->entryPosition(index);
    if (e < target) {
        m_host->pushHistory();
        showPosition(target);
    }
}

void ReadingView::previousSection()
{
    FileState* contents = fileState();
    if (!m_formatter || !contents)
        return;
    const Position s = m_formatter->start();
    // Nothing to do at the very start of the document or with no entries.
    if (!(Position {} < s) || contents->entryCount() == 0)
        return;
    int index = contents->findEntry(s, FindMode::AtOrBefore);
    // An entry exactly at the page start steps back one, to the previous section. At index 0 the
    // target equals s and nothing moves.
    if (index > 0 && contents->entryPosition(index) == s)
        --index;
    Position target = contents->entryPosition(index);
    if (target < s) {
        m_host->pushHistory();
        showPosition(target);
    }
}

void ReadingView::hidePopup()
{
    if (!m_popupVisible)
        return;
    // Only the popup's screen rectangle is invalidated, converted from page coordinates.
    m_host->invalidateRect(m_geometry.rectToScreen(m_popupRect));
    m_popupVisible = false;
}

void ReadingView::invalidateAll()
{
    m_host->invalidateAll();
}

}
