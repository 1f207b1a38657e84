#pragma once

#include <QPalette>
#include <QWidget>

namespace zelbo {

// The pane the frame shows until the first book is open: plain white, and it
// handles no commands.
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
};

}
