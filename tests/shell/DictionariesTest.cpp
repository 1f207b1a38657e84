/*
 * Exercises the dialog that edits the stored dictionary list and the frame's Dictionaries menu
 * built from that list. Each test writes three readable dicq files and one unreadable file into
 * the fixture folder, then saves a list with saveDictionaryList. It drives the dialog or menu, and
 * checks the result with loadDictionaryList or by comparing the raw stored string. The dialog gets
 * a file-choosing callback that returns a fixed answer, so Add runs without a real file dialog.
 * Reports go through the context's reporter into messages, which the tests compare exactly.
 */
#include "shell/DictionariesDialog.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "dictionary/DictionaryList.h"
#include "layout/PageFormatter.h"
#include "reading/Book.h"
#include "tests/dictionary/DictionaryFixtures.h"
#include "tests/shell/ShellTestSupport.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace zelbo {
namespace {

class DictionariesTest : public test::ShellTest {
protected:
    // The base SetUp runs first. The three valid files get the names that the menu test later
    // expects as its item texts, and each holds a single entry.
    void SetUp() override
    {
        test::ShellTest::SetUp();
        for (const char* name : { "first.dicq", "second.dicq", "third.dicq" })
            valid.push_back(test::writeDicq(folder, name, test::dicqOf({ { u"word", "word\nслово" } })).string());
        // The invalid file has a .dicq name but bytes that do not form a dictionary; the Add test
        // expects it refused with "Invalid dictionary file".
        invalid = (folder / "not a dictionary.dicq").string();
        test::writeFileBytes(invalid, "DICt and some bytes");
    }

    // Reads the raw Parameters/Dictionary value, so a test can prove the stored text is unchanged
    // and not merely equal after loading. const_cast lets this const helper call store().
    std::optional<std::string> stored() const
    {
        return const_cast<DictionariesTest*>(this)->store().readString("Parameters", "Dictionary");
    }

    // A dialog whose Open file dialog answers `answer`.
    std::unique_ptr<DictionariesDialog> dialog(std::string answer = {})
    {
        // The callback captures the answer by value, so the dialog can call it after this helper
        // returns; the last argument is an empty path list.
        return std::make_unique<DictionariesDialog>(store(), context().reporter,
            [answer](std::string& folder) {
                EXPECT_EQ(folder, ""); // opened without an initial path
                return answer;
            },
            std::vector<std::filesystem::path> {});
    }

    // Collects the item texts in list order for one whole-list comparison.
    static QStringList texts(const QListWidget& list)
    {
        QStringList all;
        for (int i = 0; i < list.count(); ++i)
            all << list.item(i)->text();
        return all;
    }

    // Paths as returned by writeDicq, in the order first, second, third.
    std::vector<std::string> valid;
    std::string invalid;
};

TEST_F(DictionariesTest, TheDialogListsTheDictionariesWithNoneSelected)
{
    // Index 1 is saved as current, so the accept below must leave it at 1 even though nothing is
    // selected.
    saveDictionaryList(store(), valid, 1);
    auto shown = dialog();
    EXPECT_EQ(shown->windowTitle(), "Dictionaries");
    EXPECT_EQ(shown->addButton()->text(), "&Add...");
    EXPECT_EQ(shown->removeButton()->text(), "&Remove");
    EXPECT_EQ(texts(*shown->list()),
        (QStringList { QString::fromStdString(valid[0]), QString::fromStdString(valid[1]), QString::fromStdString(valid[2]) }));
    EXPECT_TRUE(shown->list()->selectedItems().isEmpty());
    // OK without a choice keeps the current entry.
    shown->accept();
    EXPECT_EQ(loadDictionaryList(store()).current, 1);
}

TEST_F(DictionariesTest, RemovingTheCurrentOneAndOkMakesTheFirstCurrent)
{
    saveDictionaryList(store(), valid, 1);
    auto shown = dialog();
    // Removing the selected current entry leaves two items and no selection; on accept the current
    // falls back to 0 instead of pointing past the removed one.
    shown->list()->item(1)->setSelected(true);
    QTest::mouseClick(shown->removeButton(), Qt::LeftButton);
    EXPECT_EQ(shown->list()->count(), 2);
    EXPECT_TRUE(shown->list()->selectedItems().isEmpty());
    shown->accept();
    EXPECT_EQ(loadDictionaryList(store()), (DictionaryList { { valid[0], valid[2] }, 0 }));
}

TEST_F(DictionariesTest, AnAddedFileIsCheckedAndAnInvalidOneRefusedWithItsReason)
{
    saveDictionaryList(store(), { valid[0] }, 0);
    // Snapshot of the raw stored value; each refused Add followed by accept must leave it
    // identical.
    const auto before = stored();
    auto refused = dialog(invalid);
    QTest::mouseClick(refused->addButton(), Qt::LeftButton);
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open dictionary: " + invalid + ": Invalid dictionary file" });
    EXPECT_EQ(refused->list()->count(), 1);
    refused->accept();
    EXPECT_EQ(stored(), before);

    // A dictionary at a path holding '?' would be stored as two broken entries.
    const std::string questioned = test::writeDicq(folder, "which?.dicq", test::dicqOf({ { u"word", "word" } })).string();
    // The file is a valid dictionary; only its path is refused, and the list keeps its single
    // entry.
    auto unstorable = dialog(questioned);
    QTest::mouseClick(unstorable->addButton(), Qt::LeftButton);
    EXPECT_EQ(messages->back(),
        "Can't add dictionary: " + questioned + ": a path containing \"?\" cannot be stored in the list");
    EXPECT_EQ(unstorable->list()->count(), 1);
    unstorable->accept();
    EXPECT_EQ(stored(), before);
    // Cleared so the final check proves the successful Add reported nothing.
    messages->clear();

    // Selecting an item added meanwhile and OK makes it current.
    auto added = dialog(valid[2]);
    QTest::mouseClick(added->addButton(), Qt::LeftButton);
    ASSERT_EQ(added->list()->count(), 2);
    // The added item lands at index 1, after the one saved entry, so selecting it makes current 1.
    added->list()->item(1)->setSelected(true);
    added->accept();
    EXPECT_EQ(loadDictionaryList(store()), (DictionaryList { { valid[0], valid[2] }, 1 }));
    EXPECT_TRUE(messages->empty());
}

TEST_F(DictionariesTest, CancelStoresNothing)
{
    saveDictionaryList(store(), { valid[0], valid[1] }, 1);
    const auto before = stored();
    auto shown = dialog(valid[2]);
    // Add, Remove and a new selection all happen before reject, so the stored string must match
    // the snapshot exactly.
    QTest::mouseClick(shown->addButton(), Qt::LeftButton);
    shown->list()->item(0)->setSelected(true);
    QTest::mouseClick(shown->removeButton(), Qt::LeftButton);
    shown->list()->item(0)->setSelected(true);
    shown->reject();
    EXPECT_EQ(stored(), before);
}

TEST_F(DictionariesTest, TheMenuNamesTheFilesChecksTheCurrentAndChoosesOne)
{
    saveDictionaryList(store(), valid, 0);
    auto book = writeBook("menu.txt", 5);
    app().setCommandLine(QString::fromStdString(book.string()));
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    // The menu fills itself on aboutToShow, so the signal is emitted by hand before its actions
    // are read.
    emit frame.dictionariesMenu()->aboutToShow();
    const auto actions = frame.dictionariesMenu()->actions();
    // Five actions: one per dictionary, a separator, and the configure item.
    ASSERT_EQ(actions.size(), 5);
    const char* names[] = { "first.dicq", "second.dicq", "third.dicq" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->text(), names[i]);
        // Dictionary items carry consecutive ids from 508 in list order; only the current entry,
        // index 0, is checked.
        EXPECT_EQ(actions[i]->data().toInt(), 508 + i);
        EXPECT_EQ(actions[i]->isChecked(), i == 0);
        EXPECT_TRUE(actions[i]->isEnabled());
    }
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->data().toInt(), command::ConfigureDictionaries);

    // Triggering the third item stores index 2 as current; showing the menu again moves the check
    // to it.
    actions[2]->trigger();
    EXPECT_EQ(loadDictionaryList(store()).current, 2);
    EXPECT_TRUE(messages->empty());
    emit frame.dictionariesMenu()->aboutToShow();
    EXPECT_TRUE(frame.dictionariesMenu()->actions()[2]->isChecked());
}

TEST_F(DictionariesTest, StartingWithDashDShowsTheDictionary)
{
    saveDictionaryList(store(), valid, 0);
    // With -d as the whole command line, the current dictionary opens as the book, titled
    // Dictionary, at start position {0, 0, -1}.
    app().setCommandLine(QStringLiteral("-d"));
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_EQ(frame.windowTitle(), "Dictionary");
    EXPECT_EQ(frame.readerView()->model().formatter()->start(), (Position { 0, 0, -1 }));
    EXPECT_TRUE(messages->empty());

    // Without a dictionary the reader says why and does not start.
    saveDictionaryList(store(), {}, 0);
    // A second frame after the list is emptied: startupOpen fails and reports exactly the one
    // message below.
    VEZEvodi without(context());
    EXPECT_FALSE(without.startupOpen());
    EXPECT_EQ(*messages, std::vector<std::string> { "No dictionaries found. Please add at least one in Options->Dictionaries" });
}

}
}
