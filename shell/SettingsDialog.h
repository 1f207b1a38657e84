#pragma once

#include <QDialog>
#include <QSpinBox>

class QDialogButtonBox;
class QScrollArea;

namespace zelbo {

// The frame every settings dialog shares: its controls in a scroll area, so
// that on a phone's small screen every control can still be scrolled to, and
// OK and Cancel below it, always in view. The dialog opens as large as its
// controls want and no larger than the free area of its screen.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(const QString& caption, QWidget* parent);

    // Where the dialog's controls go; it has no layout until the dialog gives
    // it one.
    QWidget* body() const { return m_body; }
    QDialogButtonBox* buttons() const { return m_buttons; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Sizes the dialog to what its controls want, bounded by `available`.
    void fitInto(const QSize& available);
    // The same, bounded by the free area of the dialog's screen: when it is
    // first shown, and again when its controls grow.
    void fitToScreen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QScrollArea* m_scroll { nullptr };
    QWidget* m_body { nullptr };
    QDialogButtonBox* m_buttons { nullptr };
    bool m_fitted { false };
};

// A number edit whose up-down arrows stop at a range of their own while typed
// numbers may go beyond it, within the wider range the edit accepts: the
// dialog brings them into range on OK, or keeps them as typed.
class NumberBox final : public QSpinBox {
    Q_OBJECT
public:
    NumberBox(int arrowMinimum, int arrowMaximum, int typedMinimum, int typedMaximum, QWidget* parent = nullptr);

    int arrowMinimum() const { return m_arrowMinimum; }
    int arrowMaximum() const { return m_arrowMaximum; }

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_arrowMinimum;
    int m_arrowMaximum;
};

}
