#pragma once

#include <QProxyStyle>

namespace zelbo {

// The application's style, drawing as the style it wraps does. The one
// difference is when the icons of the command bar's overflow button are
// loaded: when the button first shows them, not when the bar is built.
// Loading them reads a PNG file, and the first such read makes Qt load every
// image format plugin and its libraries (TIFF, WebP, MNG, colour management),
// which would otherwise come before the window's first paint for a button
// that is hidden whenever the bar fits.
class ReaderStyle final : public QProxyStyle {
public:
    // Wraps the style of the given key (the one the application chose).
    explicit ReaderStyle(const QString& key);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
};

}
