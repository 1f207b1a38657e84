#include "qt/QtFontBackend.h"

#include "qt/QtConversions.h"
#include "qt/QtFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <algorithm>

namespace zelbo {

std::unique_ptr<PlatformFont> QtFontBackend::createFont(const FontRequest& request)
{
    QFont font;
    const QString face = toQString(request.face);
    if (!face.isEmpty() && QFontDatabase::hasFamily(face))
        font.setFamilies({ face, QString::fromLatin1(FallbackFace) });
    else
        font.setFamilies({ QString::fromLatin1(FallbackFace) });
    font.setPixelSize(std::max(request.size, 1));
    font.setWeight(request.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStyleStrategy(request.clearType ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setKerning(false);
    return std::make_unique<QtFont>(font, request.orientation);
}

QString QtFontBackend::familyFor(std::string_view face)
{
    const QString family = toQString(face);
    return !family.isEmpty() && QFontDatabase::hasFamily(family) ? family : QString::fromLatin1(FallbackFace);
}

}
