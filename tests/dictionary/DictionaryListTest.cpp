/*
 * Tests how the dictionary list lives in one settings string: paths are joined by '?', and a '*'
 * goes before the current one. loadDictionaryList parses that string into paths and a current
 * index. saveDictionaryList and selectDictionary rewrite it, and dictionaryMenuItems turns a list
 * into labelled, checked items. DictionaryListEditor reads the list from a store when it is built,
 * then takes add and remove calls, and writes back only when apply is called. An editor dropped
 * without apply leaves the store as it was.
 */
#include "dictionary/DictionaryList.h"

#include "platform/SettingsStore.h"
#include "tests/dictionary/DictionaryFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

// Reads the raw stored string, so tests can compare the exact text written, or nullopt when the
// setting was never written.
std::optional<std::string> storedValue(const SettingsStore& store)
{
    return store.readString(settings::section::Parameters, settings::Dictionary.name);
}

void store(SettingsStore& settings, std::string_view value)
{
    settings.writeString(settings::section::Parameters, settings::Dictionary.name, value);
}

TEST(DictionaryListTest, StoredValuesReadAsPathsAndTheCurrentEntry)
{
    // Each case gives the value to store (nullopt leaves the setting unwritten), the expected
    // paths and the expected current index.
    struct Case {
        std::optional<std::string> value;
        std::vector<std::string> paths;
        std::int32_t current;
    };
    const Case cases[] = {
        { std::nullopt, {}, 0 },
        { "", {}, 0 },
        { "/d/a.dicq", { "/d/a.dicq" }, 0 },
        { "*/d/a.dicq?/d/b.dicq", { "/d/a.dicq", "/d/b.dicq" }, 0 },
        { "/d/a.dicq?*/d/b.dicq", { "/d/a.dicq", "/d/b.dicq" }, 1 },
        // No mark: the first.
        { "/d/a.dicq?/d/b.dicq", { "/d/a.dicq", "/d/b.dicq" }, 0 },
        // An empty piece between two '?' is kept; a '?' at the end adds nothing; '*' alone is skipped.
        { "/a??*/c?", { "/a", "", "/c" }, 2 },
        { "/a?*?/b", { "/a", "/b" }, 0 },
        { "/my dictionaries/big one.dicq?*/x", { "/my dictionaries/big one.dicq", "/x" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        MemorySettingsStore settings;
        // Writing only when a value exists keeps the absent case distinct from the empty-string
        // case.
        if (c.value)
            store(settings, *c.value);
        const DictionaryList list = loadDictionaryList(settings);
        EXPECT_EQ(list.paths, c.paths);
        EXPECT_EQ(list.current, c.current);
    }
}

TEST(DictionaryListTest, SavingAndSelectingWriteTheValue)
{
    MemorySettingsStore settings;
    // Current index 0 puts the '*' before the first path; the space inside "/d/b c.dicq" is stored
    // as it is.
    saveDictionaryList(settings, { "/d/a.dicq", "/d/b c.dicq", "/d/e.dicq" }, 0);
    EXPECT_EQ(storedValue(settings), "*/d/a.dicq?/d/b c.dicq?/d/e.dicq");
    // Selecting moves the mark to index 2 and leaves the paths and their order unchanged.
    selectDictionary(settings, 2);
    EXPECT_EQ(storedValue(settings), "/d/a.dicq?/d/b c.dicq?*/d/e.dicq");
    EXPECT_EQ(loadDictionaryList(settings), (DictionaryList { { "/d/a.dicq", "/d/b c.dicq", "/d/e.dicq" }, 2 }));
    EXPECT_EQ(loadDictionaryList(settings).currentPath(), "/d/e.dicq");
    // An empty list is stored as an empty string, not removed, and currentPath then has nothing to
    // return.
    saveDictionaryList(settings, {}, 0);
    EXPECT_EQ(storedValue(settings), "");
    EXPECT_EQ(loadDictionaryList(settings).currentPath(), std::nullopt);
}

TEST(DictionaryListTest, MenuShowsFileNamesAndChecksTheCurrent)
{
    const DictionaryList list { { "/usr/share/dict/en-ru.dicq", "relative.dicq", "/x/y/de.dicq" }, 1 };
    // Labels are the last path component, and a relative path with no folder is shown whole; only
    // the current entry is checked.
    EXPECT_EQ(dictionaryMenuItems(list, 101), (std::vector<DictionaryMenuItem> {
        { "en-ru.dicq", false }, { "relative.dicq", true }, { "de.dicq", false } }));
    // The second argument caps the number of items: with 2, only the first two of three paths
    // become items.
    EXPECT_EQ(dictionaryMenuItems(list, 2).size(), 2u);
    EXPECT_TRUE(dictionaryMenuItems({}, 101).empty());
}

class DictionaryListEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One real dictionary and one file of plain bytes that cannot be opened as a dictionary,
        // both in a folder removed after each test.
        m_valid = test::writeDicq(m_folder, "valid.dicq", test::dicqOf({ { u"word", "word" } })).string();
        m_invalid = (m_folder / "invalid.dicq").string();
        test::writeFileBytes(m_invalid, "not a dictionary");
    }

    test::TemporaryFolder m_folder;
    MemorySettingsStore m_settings;
    std::string m_valid;
    std::string m_invalid;
};

TEST_F(DictionaryListEditorTest, RemovingTheCurrentOneMakesTheFirstCurrent)
{
    store(m_settings, "/a?*/b?/c");
    DictionaryListEditor editor(m_settings);
    ASSERT_EQ(editor.items().size(), 3u);
    EXPECT_TRUE(editor.items()[1].markedCurrent);
    // Removing the marked item leaves nothing marked, and an out-of-range index such as 7 is
    // ignored. Apply with no selection then marks the first remaining path.
    editor.remove(1);
    editor.remove(7); // no such item
    editor.apply(m_settings, std::nullopt);
    EXPECT_EQ(storedValue(m_settings), "*/a?/c");
}

TEST_F(DictionaryListEditorTest, OkKeepsTheMarkedOneWhenNothingIsSelected)
{
    store(m_settings, "/a?*/b?/c");
    DictionaryListEditor editor(m_settings);
    editor.remove(0);
    // chosenIndex follows the marked entry through removals: /b was at index 1 and is at 0 once /a
    // is gone.
    EXPECT_EQ(editor.chosenIndex(std::nullopt), 0) << "/b moved up to 0";
    editor.apply(m_settings, std::nullopt);
    EXPECT_EQ(storedValue(m_settings), "*/b?/c");
}

TEST_F(DictionaryListEditorTest, AddingAValidFileAndSelectingIt)
{
    store(m_settings, "*/a");
    DictionaryListEditor editor(m_settings);
    std::string message;
    // A successful add clears the message and appends the new path unmarked; the selection passed
    // to apply then decides the mark.
    EXPECT_TRUE(editor.add(m_valid, {}, message));
    EXPECT_EQ(message, "");
    ASSERT_EQ(editor.items().size(), 2u);
    EXPECT_FALSE(editor.items()[1].markedCurrent);
    editor.apply(m_settings, 1);
    EXPECT_EQ(storedValue(m_settings), "/a?*" + m_valid);
}

TEST_F(DictionaryListEditorTest, AFileThatCannotBeAddedSaysWhyAndChangesNothing)
{
    store(m_settings, "*/a");
    DictionaryListEditor editor(m_settings);
    // A good dictionary whose path the '?'-separated list cannot hold.
    const std::string questioned = test::writeDicq(m_folder, "what?.dicq", test::dicqOf({ { u"word", "word" } })).string();
    struct Case {
        std::string path;
        std::string message;
    };
    // Failure messages read "Can't add dictionary" for a path the list format cannot hold, and
    // "Can't open dictionary" with the opener's reason otherwise. An empty path fails and leaves
    // an empty message.
    const Case cases[] = {
        { questioned, "Can't add dictionary: " + questioned + ": a path containing \"?\" cannot be stored in the list" },
        { m_invalid, "Can't open dictionary: " + m_invalid + ": Invalid dictionary file" },
        { m_folder.path().string() + "/missing.dicq",
            "Can't open dictionary: " + m_folder.path().string() + "/missing.dicq: File not found" },
        { "", "" }, // the Open file dialog was cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting from "stale" shows that add overwrites the message on every failure, including
        // with an empty string.
        std::string message = "stale";
        EXPECT_FALSE(editor.add(c.path, {}, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(editor.items().size(), 1u);
    }
    editor.apply(m_settings, std::nullopt);
    EXPECT_EQ(storedValue(m_settings), "*/a");
}

TEST_F(DictionaryListEditorTest, CancelStoresNothing)
{
    // The editor adds and removes inside its own scope, then is destroyed without apply.
    store(m_settings, "*/a?/b");
    {
        DictionaryListEditor editor(m_settings);
        std::string message;
        editor.add(m_valid, {}, message);
        editor.remove(0);
        // Cancel: the editor goes without apply.
    }
    EXPECT_EQ(storedValue(m_settings), "*/a?/b");

    MemorySettingsStore empty;
    {
        DictionaryListEditor editor(empty);
        EXPECT_TRUE(editor.items().empty());
    }
    // Building an editor over an empty store does not write an empty value either.
    EXPECT_EQ(storedValue(empty), std::nullopt) << "the value stays absent";
}

TEST_F(DictionaryListEditorTest, AFullListTakesNoMore)
{
    std::string value;
    // Builds exactly MostItems paths "/d0", "/d1", and so on, with the first one marked.
    for (std::size_t i = 0; i < DictionaryListEditor::MostItems; ++i)
        value += (i ? "?/d" : "*/d") + std::to_string(i);
    store(m_settings, value);
    DictionaryListEditor editor(m_settings);
    ASSERT_EQ(editor.items().size(), DictionaryListEditor::MostItems);
    EXPECT_FALSE(editor.canAdd());
    std::string message;
    // A full list refuses even a valid file and sets no message, unlike the failures above.
    EXPECT_FALSE(editor.add(m_valid, {}, message));
    EXPECT_EQ(message, "");
    // Removing one item frees a slot, so canAdd becomes true again.
    editor.remove(0);
    EXPECT_TRUE(editor.canAdd());
}

}
}
