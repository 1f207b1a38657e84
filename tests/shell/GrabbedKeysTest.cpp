// The Buttons dialog names the keys grabbed there as their key caps say, in
// the user's language, and warns when a key typed go-to reads is taken.

#include "shell/ButtonsDialog.h"
#include "shell/KeyTranslation.h"
#include "shell/Translations.h"

#include "view/CommandIds.h"
#include "view/KeyMap.h"
#include "view/KeyNames.h"
#include "tests/shell/ShownFrame.h"

#include <QLabel>
#include <QListWidget>
#include <QMetaEnum>
#include <QPushButton>
#include <QTranslator>

namespace zelbo {
namespace {

class GrabbedKeysTest : public test::ShownFrameTest {
protected:
    // Grabs each code in turn; what the list then shows for each, and whether
    // the warning showed with it.
    std::vector<std::pair<QString, bool>> grab(const std::vector<int>& codes)
    {
        std::vector<std::pair<QString, bool>> shown;
        runDialog<ButtonsDialog>(command::Buttons, [&](ButtonsDialog& dialog) {
            for (int code : codes) {
                dialog.setKeyGrabber([code](QWidget*) { return code; });
                dialog.grabButton()->click();
                shown.emplace_back(dialog.keyList()->currentItem()->text(), dialog.typedWarning()->isVisible());
            }
            // A key of no conflict, selected again, takes the warning away.
            dialog.keyList()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
            EXPECT_FALSE(dialog.typedWarning()->isVisible());
            dialog.reject();
        });
        return shown;
    }
};

TEST_F(GrabbedKeysTest, GrabbedKeysShowTheirNamesAndTypedGoToKeysAWarning)
{
    openFrame(writeBook("keys.txt", 20));
    const auto shown = grab({ 0x4E, 0x35, 0x65, 0x74, 0xC1, 0x47 });
    const std::vector<std::pair<QString, bool>> expected {
        { "N", false },
        { "5", true },
        { "Num 5", true },
        { "F5", false },
        { "Volume Up", false },
        { "G", true },
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(GrabbedKeysTest, NamesAndTheWarningAreInTheUsersLanguage)
{
    QTranslator own;
    QTranslator qtBase;
    installTranslations(QLocale(QStringLiteral("ru_RU")), own, qtBase);
    openFrame(writeBook("keys.txt", 20));
    QString warning;
    runDialog<ButtonsDialog>(command::Buttons, [&](ButtonsDialog& dialog) {
        for (int code : { 0xC1, 0x65 }) {
            dialog.setKeyGrabber([code](QWidget*) { return code; });
            dialog.grabButton()->click();
        }
        warning = dialog.typedWarning()->text();
        EXPECT_EQ(dialog.keyList()->item(dialog.keyList()->count() - 2)->text(), QStringLiteral("Громкость +"));
        dialog.reject();
    });
    QCoreApplication::removeTranslator(&own);
    QCoreApplication::removeTranslator(&qtBase);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Переход по набору"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("Num 5"))) << warning.toStdString();
}

// Every key the window turns into a code has a name: none is shown by its
// number.
TEST(KeyNamesOfQtKeysTest, EveryTranslatedKeyHasAName)
{
    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    int named = 0;
    for (int i = 0; i < keys.keyCount(); ++i) {
        for (bool keypad : { false, true }) {
            const int code = virtualKeyCode(keys.value(i), keypad);
            if (code <= 0)
                continue;
            ++named;
            EXPECT_FALSE(keyName(code).starts_with("K_")) << keys.key(i) << (keypad ? " on the keypad" : "");
        }
    }
    EXPECT_GT(named, 100);
}

}
}
