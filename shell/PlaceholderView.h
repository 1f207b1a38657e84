#pragma once

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace zelbo {

// The pane the frame shows until the first book is open: plain white, or the
// first page of the book being loaded, and it handles no commands.
class PlaceholderView final : public QWidget {
public:
    explicit PlaceholderView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // A page painted ahead of the book (firstPagePreview), or none.
    void setPreview(QImage page)
    {
        m_preview = std::move(page);
        update();
    }
    bool hasPreview() const { return !m_preview.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_preview.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_preview);
    }

private:
    QImage m_preview;
};

}
