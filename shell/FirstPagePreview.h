#pragma once

#include <QImage>
#include <QSize>

#include <string>

namespace zelbo {

struct ReaderContext;

// The first page of the book at `path` (absolute) as a reader view of `size`
// would show it, painted from a preview of the book's first bytes
// (BookPreview) so that it can be on screen while the whole book loads; its
// status strip is blank. A null image when the book gets no preview or the
// preview's page might differ from the whole book's. Writes nothing and
// reports nothing.
QImage firstPagePreview(ReaderContext& context, const std::string& path, QSize size, qreal pixelRatio);

}
