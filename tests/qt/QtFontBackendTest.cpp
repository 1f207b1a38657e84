/*
 * Checks face fallback: a request for Tahoma, assumed missing where the test runs, gives a font of
 * FallbackFace that has a glyph for ж and keeps its 12-pixel size. An installed DejaVu Serif is
 * used as asked.
 */
#include "qt/QtFontBackend.h"

#include "qt/QtFont.h"

#include <QFontInfo>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

FontRequest request(std::u16string face, std::int32_t size, bool bold = false, std::int32_t orientation = 0)
{
    FontRequest r;
    r.face = std::move(face);
    r.size = size;
    r.bold = bold;
    r.orientation = orientation;
    r.clearType = true;
    return r;
}

TEST(QtFontBackendTest, MissingFaceFallsBackToAFaceWithCyrillic)
{
    QtFontBackend backend;
    auto font = backend.createFont(request(u"Tahoma", 12));
    auto* qtFont = dynamic_cast<QtFont*>(font.get());
    ASSERT_TRUE(qtFont);
    EXPECT_EQ(QFontInfo(qtFont->font()).family(), QString::fromLatin1(QtFontBackend::FallbackFace));
    EXPECT_TRUE(qtFont->rawFont().supportsCharacter(QChar(u'ж')));
    EXPECT_EQ(qtFont->font().pixelSize(), 12);

    auto installed = backend.createFont(request(u"DejaVu Serif", 12));
    EXPECT_EQ(QFontInfo(dynamic_cast<QtFont*>(installed.get())->font()).family(), QString::fromLatin1("DejaVu Serif"));
}

}
}
