#include "shell/ReaderStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <memory>
#include <optional>

namespace zelbo {

namespace {

// An icon that asks the style for the real one on first use and then does
// what it does. The calls are passed on at a device pixel ratio of 1, where a
// QIcon hands them to its engine unchanged; icons for higher ratios are
// never deferred (see ReaderStyle::standardIcon).
class DeferredIconEngine final : public QIconEngine {
public:
    struct Request {
        QPointer<QStyle> style;
        QStyle::StandardPixmap pixmap;
        QStyleOption option;
        QPointer<const QWidget> widget;
    };

    explicit DeferredIconEngine(std::shared_ptr<Request> request)
        : m_request(std::move(request))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    bool isNull() override { return icon().isNull(); }

    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon()
    {
        if (!m_icon) {
            const Request& request = *m_request;
            m_icon = request.style
                ? request.style->standardIcon(request.pixmap, &request.option, request.widget.data())
                : QIcon();
        }
        return *m_icon;
    }

    std::shared_ptr<Request> m_request;
    std::optional<QIcon> m_icon;
};

}

ReaderStyle::ReaderStyle(const QString& key)
    : QProxyStyle(key)
{
}

QIcon ReaderStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    const bool overflowButton = standardIcon == SP_ToolBarHorizontalExtensionButton
        || standardIcon == SP_ToolBarVerticalExtensionButton;
    if (!overflowButton || qApp->devicePixelRatio() > 1.0)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    auto request = std::make_shared<DeferredIconEngine::Request>();
    request->style = baseStyle();
    request->pixmap = standardIcon;
    // The direction, the one thing these icons depend on, as it is now.
    if (option)
        request->option = *option;
    else
        request->option.direction = QGuiApplication::layoutDirection();
    request->widget = widget;
    return QIcon(new DeferredIconEngine(std::move(request)));
}

}
