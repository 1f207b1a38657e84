#pragma once

#include "shell/SettingsDialog.h"

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zelbo {

class ButtonsEdit;

// "Grab key": waits for one key and ends with its key code; Cancel or Escape
// end it without one.
class GrabKeyDialog final : public QDialog {
    Q_OBJECT
public:
    explicit GrabKeyDialog(QWidget* parent = nullptr);

    // The code of the key that ended the dialog, -1 for none.
    int grabbedCode() const { return m_code; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab is a key to grab too.
    bool focusNextPrevChild(bool) override { return false; }

private:
    int m_code { -1 };
};

// "Buttons...": the keys the reader handles, each with its action and by its
// name in the user's language. Choosing an action rebinds the selected key at
// once through `edit`, which outlives the dialog; the caller confirms or
// cancels the edit when it closes. A key typed go-to reads is listed with a
// warning: bound, it runs its action instead of typing.
class ButtonsDialog final : public SettingsDialog {
    Q_OBJECT
public:
    // Asks for a key to add; the code, or -1 for none.
    using KeyGrabber = std::function<int(QWidget* parent)>;

    explicit ButtonsDialog(ButtonsEdit& edit, QWidget* parent = nullptr);

    // Runs the Grab key dialog unless told otherwise.
    void setKeyGrabber(KeyGrabber grabber) { m_grabber = std::move(grabber); }

    QListWidget* keyList() const { return m_keys; }
    QComboBox* actionList() const { return m_actions; }
    QPushButton* grabButton() const { return m_grab; }
    QPushButton* releaseButton() const { return m_release; }
    // Shown while the selected key is one typed go-to reads.
    QLabel* typedWarning() const { return m_typedWarning; }

    // The key code of each list item, top to bottom.
    std::vector<int> listedCodes() const;

private:
    int selectedCode() const;
    void addItem(int code);
    void keySelected();
    void grabKey();
    void releaseKey();

    ButtonsEdit& m_edit;
    KeyGrabber m_grabber;
    QListWidget* m_keys { nullptr };
    QComboBox* m_actions { nullptr };
    QPushButton* m_grab { nullptr };
    QPushButton* m_release { nullptr };
    QLabel* m_typedWarning { nullptr };
};

}
