#pragma once

#include "layout/ColorTable.h"
#include "layout/DrawContext.h"
#include "layout/LayoutLine.h"
#include "layout/PageGeometry.h"

#include <cstdint>
#include <span>
#include <string>

namespace zelbo {

class Book;
class FileState;
class PageFormatter;
class ReadingView;
class StatusSource;

// Everything one paint of the reading view reads.
struct PageScene {
    const PageFormatter* formatter { nullptr }; // none: the page is blank
    Book* book { nullptr };
    const FileState* fileState { nullptr };
    std::int32_t margin { 3 };
    bool showProgress { true };
    // False for a preview of a book still loading: the status strip is left
    // blank, since its gauge and page number would be the preview's.
    bool progressKnown { true };
    // The status line: the clock and battery when the clock is on, and the
    // width kept for them at the right end.
    bool clockEnable { true };
    std::int32_t clockAreaWidth { 60 };
    StatusSource* status { nullptr };
    // The direct-entry box and the popup, in page coordinates.
    Rect entryBox;
    std::u16string entryText;
    bool entryBoxVisible { false };
    Rect popup;
    std::span<const LayoutLine> popupLines;
    bool popupVisible { false };
};

// The scene of a reading view's page: its formatter, book, file state,
// margin, progress strip and the place of the direct-entry box. The clock,
// the typed text and the popup are the caller's to add.
PageScene sceneOf(const ReadingView& view);

// Paints the columns of the page, the status line, the direct-entry box and
// the popup where they meet the window rectangle `update`.
void paintPage(DrawContext& context, const PageGeometry& geometry, const ColorTable& colors, const PageScene& scene,
    const Rect& update);

}
