#pragma once

#include "layout/DisplaySettings.h"
#include "layout/DrawDevice.h"
#include "layout/FontCache.h"
#include "layout/PageFormatter.h"
#include "layout/PageGeometry.h"
#include "layout/ReadingViewHost.h"
#include "document/Position.h"

#include <cstdint>
#include <memory>

namespace zelbo {

class Book;
class FileState;

// The reading view without its window: the book, the page formatter, the page
// geometry and the movement operations that commands, keys, the stylus and
// the timers call. The window drives it and paints what its formatter holds.
// Every formatting step opens a DrawContext on the measuring device.
class ReadingView {
public:
    // Configures the font cache from the settings (the limit, then the fonts).
    ReadingView(FontCache& cache, DrawDevice& measuringDevice, const DisplaySettings& settings,
        ReadingViewHost* host = nullptr);
    ~ReadingView();
    ReadingView(const ReadingView&) = delete;
    ReadingView& operator=(const ReadingView&) = delete;

    // New display settings: fonts reconfigured, the page laid out again.
    void applyDisplaySettings(const DisplaySettings& settings);
    // The window's client area changed; relayout when both sizes are non-zero.
    void resize(std::int32_t width, std::int32_t height);

    // Replaces the book: the old one's position is saved into its file state,
    // the new one opens at the position saved in its own.
    void attachBook(std::unique_ptr<Book> book);
    // Saves the reading position into the book's file state.
    void savePosition();

    void relayout();
    void goToPosition(Position position);
    void showPosition(Position position);
    enum ScrollKind : std::int32_t { Line = 1, Page = 2, BodyEnd = 3 };
    void scrollView(bool backward, std::int32_t kind);
    // 0..100 of the body shown, 100 being its last page; other values are
    // ignored.
    void goToPercent(std::int32_t percent);
    // The last page of the body shown.
    void goToLastPage();
    void nextSection();
    void previousSection();

    void hidePopup();
    void setPopup(const Rect& pageRect) { m_popupRect = pageRect, m_popupVisible = true; }
    bool popupVisible() const { return m_popupVisible; }
    const Rect& popupRect() const { return m_popupRect; }

    Book* book() const { return m_book.get(); }
    FileState* fileState() const;
    PageFormatter* formatter() const { return m_formatter.get(); }
    const PageGeometry& geometry() const { return m_geometry; }
    const DisplaySettings& settings() const { return m_settings; }
    const Rect& entryBoxRect() const { return m_entryBox; }
    Position findPosition() const { return m_findPosition; }
    void setFindPosition(Position position) { m_findPosition = position; }
    FontCache& fontCache() const { return m_cache; }
    DrawDevice& measuringDevice() const { return m_device; }

private:
    void invalidateAll();
    // Lays out the page at the formatter's start; a saved start beyond the
    // end of its body gives the body's last page, and one beyond the end of
    // its paragraph the page that shows the paragraph's end.
    void formatFromStart(DrawContext& context);

    FontCache& m_cache;
    DrawDevice& m_device;
    ReadingViewHost m_defaultHost;
    ReadingViewHost* m_host;
    DisplaySettings m_settings;
    PageGeometry m_geometry;
    std::unique_ptr<Book> m_book;
    std::unique_ptr<PageFormatter> m_formatter;
    Rect m_entryBox;
    Rect m_popupRect;
    bool m_popupVisible { false };
    Position m_findPosition;
};

}
