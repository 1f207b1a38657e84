#pragma once

#include "sources/EpubPackage.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// What a book's navigation documents give: the contents, the page list and the
// language their top element is marked with ("" when none). Entries follow
// the rules of EpubNavEntry: targets resolved against the document's member
// path, levels from nesting, at most MaximumEpubEntries in each list.
struct EpubNavigation {
    std::vector<EpubNavEntry> contents;
    std::vector<EpubNavEntry> pageList;
    std::string language;
};

// An EPUB 3 navigation document (`path` is its member): the first nav whose
// epub:type (or role) says "toc" gives the contents, the first "page-list"
// one the page list. Each li is an entry titled by the text of its first a
// or span (inline markup and all); nested ol give the levels. False when the
// document is not XML; what came before the fault is kept.
bool readEpubNavDocument(std::string_view bytes, std::string_view path, EpubNavigation& out);

// An NCX: its navMap's navPoints, nested to any depth, give the contents,
// its pageList's pageTargets the page list. False when it is not XML; what
// came before the fault is kept.
bool readEpubNcx(std::string_view bytes, std::string_view path, EpubNavigation& out);

// Puts entries in the form EpubNavEntry promises: an entry without a target
// takes its first child's, one that still has none or has no title goes,
// and the levels are renumbered from 0 by nesting, so that each is at most
// one more than the level before it.
void finishEpubNavEntries(std::vector<EpubNavEntry>& entries);

}
