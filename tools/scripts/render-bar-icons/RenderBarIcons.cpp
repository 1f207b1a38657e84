// Renders the command bar's and the window's SVG icons into the PNG files the
// reader loads at start-up, through Qt's own SVG icon engine, so each PNG is
// exactly what the engine would draw at its size (tests/shell/BarIconsTest
// checks this). Run by tools/scripts/render-bar-icons.sh after an SVG changes.
//
//   render-bar-icons SVG_FOLDER PNG_FOLDER NAME:SIZE[,SIZE...]...

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-bar-icons SVG_FOLDER PNG_FOLDER NAME:SIZE[,SIZE...]...\n");
        return 2;
    }
    const QDir svgs(QString::fromLocal8Bit(argv[1]));
    const QDir pngs(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(QLatin1Char(':'));
        if (parts.size() != 2)
            return 2;
        const QIcon icon(svgs.filePath(parts[0] + QStringLiteral(".svg")));
        for (const QString& size : parts[1].split(QLatin1Char(','))) {
            const int pixels = size.toInt();
            const QImage image = icon.pixmap(QSize(pixels, pixels)).toImage();
            const QString target = pngs.filePath(parts[0] + QLatin1Char('-') + size + QStringLiteral(".png"));
            if (image.isNull() || image.size() != QSize(pixels, pixels) || !image.save(target, "PNG")) {
                std::fprintf(stderr, "render-bar-icons: cannot render %s\n", qPrintable(target));
                return 1;
            }
        }
    }
    return 0;
}
