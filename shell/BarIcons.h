#pragma once

#include <QIcon>
#include <QString>

namespace zelbo {

// The icons the window shows from its first paint: the command bar's and the
// window's own. They are PNG files rendered from the SVG sources at the sizes
// in use (tools/scripts/render-bar-icons.sh), read without Qt's SVG library and
// without asking every image format plugin, which together cost the start-up
// more than the rest of the window; each size is decoded when it is first
// shown. Where a size is needed that was not rendered (an unusual device
// pixel ratio), the SVG is used as before.

// The icon `name` (resources/icons/NAME.svg) for a bar of `logicalSize`
// pixels on screens of `devicePixelRatio`.
QIcon barIcon(const QString& name, int logicalSize, qreal devicePixelRatio);

// The window's icon, for the sizes the window system is given.
QIcon readerWindowIcon(qreal devicePixelRatio);

}
