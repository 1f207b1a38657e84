#include "qt/QtFontBackend.h"

#include "qt/QtConversions.h"
#include "qt/QtFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

#include <algorithm>

namespace zelbo {

namespace {

// The face when it is installed, then the fallback.
QStringList familiesFor(const QString& face)
{
    if (!face.isEmpty() && QFontDatabase::hasFamily(face))
        return { face, QString::fromLatin1(QtFontBackend::FallbackFace) };
    return { QString::fromLatin1(QtFontBackend::FallbackFace) };
}

}

std::unique_ptr<PlatformFont> QtFontBackend::createFont(const FontRequest& request)
{
    QFont font;
    font.setFamilies(familiesFor(toQString(request.face)));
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
    // The family Qt matches, which is another one still when not even the
    // fallback is installed.
    QFont font;
    font.setFamilies(familiesFor(toQString(face)));
    return QFontInfo(font).family();
}

}
