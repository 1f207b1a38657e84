/*
 * Checks ReaderStyle, built from a style key, against a plain style that QStyleFactory makes from
 * the same key. Its toolbar overflow icons must match the plain style's pixel for pixel in each
 * tested size, mode and direction. Other standard icons must match too, and an overflowing toolbar
 * must show its extension button with an icon.
 */
#include "shell/ReaderStyle.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace zelbo {
namespace {

// The overflow button's icons, loaded late, look as the wrapped style's own
// in every size and mode a button asks for, in both directions.
TEST(ReaderStyleTest, DeferredOverflowIconsMatchTheWrappedStyle)
{
    // Both styles come from the running application's style key, so the comparison holds for
    // whichever style is active.
    const QString key = QApplication::style()->name();
    ReaderStyle style(key);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(key));
    const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_ToolBarVerticalExtensionButton,
    };
    const QSize sizes[] = { { 16, 16 }, { 12, 12 }, { 24, 24 } };
    const QIcon::Mode modes[] = { QIcon::Normal, QIcon::Disabled, QIcon::Active };
    for (auto direction : { Qt::LeftToRight, Qt::RightToLeft }) {
        QStyleOption option;
        option.direction = direction;
        for (auto pixmap : pixmaps) {
            const QIcon deferred = style.standardIcon(pixmap, &option);
            const QIcon direct = plain->standardIcon(pixmap, &option);
            // ASSERT, not EXPECT: with no plain icon there is nothing to compare the deferred one
            // against.
            ASSERT_FALSE(direct.isNull());
            EXPECT_FALSE(deferred.isNull());
            EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
            for (const QSize& size : sizes) {
                EXPECT_EQ(deferred.actualSize(size), direct.actualSize(size));
                for (auto mode : modes) {
                    EXPECT_EQ(deferred.pixmap(size, mode).toImage(), direct.pixmap(size, mode).toImage())
                        << pixmap << " " << size.width() << " " << mode << " " << direction;
                }
            }
        }
    }
}

TEST(ReaderStyleTest, OtherIconsAreTheWrappedStyles)
{
    const QString key = QApplication::style()->name();
    ReaderStyle style(key);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(key));
    for (auto pixmap : { QStyle::SP_ArrowBack, QStyle::SP_DialogOkButton, QStyle::SP_FileIcon }) {
        EXPECT_EQ(style.standardIcon(pixmap).pixmap(16, 16).toImage(),
            plain->standardIcon(pixmap).pixmap(16, 16).toImage());
    }
}

// A bar that overflows shows its button with the icon.
TEST(ReaderStyleTest, AnOverflowingBarShowsTheButtonIcon)
{
    ReaderStyle style(QApplication::style()->name());
    // bar is declared after style, so it is destroyed first, while the style it uses still exists.
    QToolBar bar;
    bar.setStyle(&style);
    // Twenty actions cannot all fit a 60-pixel bar, which forces the overflow button.
    for (int i = 0; i < 20; ++i)
        bar.addAction(QStringLiteral("action %1").arg(i));
    bar.resize(60, 30);
    bar.show();
    QApplication::processEvents();
    // The object name Qt gives a toolbar's extension button.
    auto* button = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->icon().pixmap(16, 16).isNull());
}

}
}
