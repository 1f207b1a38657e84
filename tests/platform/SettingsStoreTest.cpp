#include "platform/SettingsStore.h"
#include "platform/SqliteSettingsStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// What every settings store promises, run on the store kept in memory and on
// the SQLite one.

namespace zelbo {
namespace {

enum class StoreKind { Memory, Sqlite };

class SettingsStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    // The SQLite store must open its file for real, or the case stops and shows the store's
    // problem text.
    void SetUp() override
    {
        if (GetParam() == StoreKind::Memory) {
            m_store = std::make_unique<MemorySettingsStore>();
        } else {
            // The database sits in this case's own temporary folder, so no case sees another's
            // values.
            auto sqlite = std::make_unique<SqliteSettingsStore>(m_folder / "settings.sqlite", "Software\\Zelbo\\test");
            ASSERT_TRUE(sqlite->isPersistent()) << sqlite->problem();
            m_store = std::move(sqlite);
        }
    }

    SettingsStore& store() { return *m_store; }

    // Collects value names in the order the store returns them, for order comparisons.
    static std::vector<std::string> names(const std::vector<SettingsValue>& values)
    {
        std::vector<std::string> result;
        for (const auto& value : values)
            result.push_back(value.name);
        return result;
    }

private:
    // Members are destroyed in reverse order, so `m_store` closes before `m_folder` is destroyed.
    test::TemporaryFolder m_folder;
    std::unique_ptr<SettingsStore> m_store;
};

TEST_P(SettingsStoreContract, EmptyStoreGivesDefaultsAndFirstWriteCreatesTheKeys)
{
    // Nothing is stored, so the defaults 12 and "Tahoma" come from the setting definitions.
    EXPECT_EQ(getSetting(store(), settings::FontSize), 12);
    EXPECT_EQ(getSetting(store(), settings::FontFace), "Tahoma");
    EXPECT_EQ(store().getString("Bookmarks\\book.txt", "", "none"), "none");
    EXPECT_FALSE(store().sectionExists("Bookmarks"));
    EXPECT_TRUE(store().values("Bookmarks").empty());

    // An empty value name writes the key's own value; writing it creates "Bookmarks" and
    // "Bookmarks\book.txt" together.
    store().writeString("Bookmarks\\book.txt", "", "1,2,0");
    EXPECT_TRUE(store().sectionExists("Bookmarks"));
    EXPECT_TRUE(store().sectionExists("Bookmarks\\book.txt"));
    // An empty section lists the top-level keys.
    EXPECT_EQ(store().subsections(""), std::vector<std::string> { "Bookmarks" });
    EXPECT_EQ(store().getString("Bookmarks\\book.txt", "", "none"), "1,2,0");
}

TEST_P(SettingsStoreContract, ReadsOnlyTheTypeAskedFor)
{
    // Each name gets the other type, so both typed reads below fall back to their defaults.
    store().writeString("Parameters", "FontSize", "20");
    store().writeInt("Parameters", "FontFace", 7);
    EXPECT_EQ(getSetting(store(), settings::FontSize), 12);
    EXPECT_EQ(getSetting(store(), settings::FontFace), "Tahoma");

    // Rewriting with the other type replaces the value.
    store().writeInt("Parameters", "FontSize", 20);
    EXPECT_EQ(getSetting(store(), settings::FontSize), 20);
    // The int write replaced the text, so no string is left under that name.
    EXPECT_FALSE(store().readString("Parameters", "FontSize"));

    const struct {
        int written;
        std::uint32_t stored;
    } dwords[] = { { 0, 0 }, { -1, 0xFFFFFFFF }, { 2200000, 2200000 }, { -2147483647 - 1, 0x80000000 } };
    for (const auto& row : dwords) {
        store().writeInt("Colors", "Gauge", row.written);
        EXPECT_EQ(store().readDword("Colors", "Gauge"), row.stored);
        EXPECT_EQ(store().getInt("Colors", "Gauge", 5), row.written);
    }
    // Empty, UTF-8 Cyrillic, an embedded NUL and 10000 characters must all round-trip byte for
    // byte.
    for (std::string text : { std::string(), std::string("Война и мир, том 1"), std::string("a\0b", 3), std::string(10000, 'x') }) {
        store().writeString("Parameters", "OpenPath", text);
        EXPECT_EQ(store().readString("Parameters", "OpenPath"), text);
    }
}

TEST_P(SettingsStoreContract, EnumeratesValuesInFirstWriteOrderAndKeepsFirstSpelling)
{
    store().writeInt("Keys", "193", 1);
    store().writeString("Keys", "List", "193,194");
    store().writeInt("Keys", "194", 2);
    // "193" and "LIST" already exist in a case-blind sense, so these writes update in place. The
    // order stays 193, List, 194, and the first spelling "List" is kept.
    store().writeInt("Keys", "193", 3);
    store().writeString("Keys", "LIST", "194");

    auto values = store().values("Keys");
    EXPECT_EQ(names(values), (std::vector<std::string> { "193", "List", "194" }));
    EXPECT_EQ(values[0].dword, 3u);
    EXPECT_EQ(values[1].string, "194");

    // Deletion also ignores case, so "list" removes "List".
    store().deleteValue("Keys", "list");
    EXPECT_EQ(names(store().values("Keys")), (std::vector<std::string> { "193", "194" }));
    // The value after the deleted one is still found, and rewritten in place.
    EXPECT_EQ(store().getInt("Keys", "194", 0), 2);
    store().writeInt("Keys", "194", 4);
    EXPECT_EQ(store().values("Keys")[1].dword, 4u);
    // Written after its deletion, "List" counts as new and moves to the end.
    store().writeString("Keys", "List", "again");
    EXPECT_EQ(names(store().values("Keys")), (std::vector<std::string> { "193", "194", "List" }));
}

// The rows cover ASCII, backslash paths, Cyrillic and accented Latin, so case folding must go
// beyond ASCII.
TEST_P(SettingsStoreContract, ComparesKeyAndValueNamesWithoutCase)
{
    const struct {
        const char* writtenSection;
        const char* writtenName;
        const char* readSection;
        const char* readName;
    } rows[] = {
        { "Parameters", "FontSize", "PARAMETERS", "fontsize" },
        { "Bookmarks\\Book.TXT", "", "bookmarks\\book.txt", "" },
        { "Bookmarks\\Война.fb2", "Глава", "BOOKMARKS\\ВОЙНА.FB2", "гЛАВА" },
        { "Styles", "Émphasis", "styles", "émPHASIS" },
    };
    for (const auto& row : rows) {
        store().writeString(row.writtenSection, row.writtenName, row.writtenSection);
        EXPECT_EQ(store().getString(row.readSection, row.readName, "missing"), row.writtenSection) << row.readSection;
        EXPECT_TRUE(store().sectionExists(row.readSection));
    }
    // Different letters stay different.
    EXPECT_EQ(store().getString("Bookmarks\\Bоок.txt", "", "missing"), "missing"); // Cyrillic о
    // Listing keeps the spelling first written, such as "Book.TXT", not the folded one.
    EXPECT_EQ(store().subsections("bookmarks"), (std::vector<std::string> { "Book.TXT", "Война.fb2" }));
}

TEST_P(SettingsStoreContract, DeletesAKeyWithEverythingBelowAndNothingBeside)
{
    // Siblings that start with "a" and continue with "]", "[" or "b" must survive. "A\x" folds to
    // a key under "a", so it must go.
    for (const char* section : { "Bookmarks\\a", "Bookmarks\\a\\deeper\\still", "Bookmarks\\a]", "Bookmarks\\a[",
             "Bookmarks\\ab", "Bookmarks\\b", "Bookmarks\\A\\x" })
        store().writeString(section, "v", section);

    // The upper-case path must still match "a" and everything below it.
    store().deleteSection("BOOKMARKS\\A");

    // Survivors come back in the order they were first written.
    EXPECT_EQ(store().subsections("Bookmarks"), (std::vector<std::string> { "a]", "a[", "ab", "b" }));
    for (const char* gone : { "Bookmarks\\a", "Bookmarks\\a\\deeper", "Bookmarks\\a\\deeper\\still", "Bookmarks\\A\\x" }) {
        EXPECT_FALSE(store().sectionExists(gone)) << gone;
        EXPECT_EQ(store().getString(gone, "v", "gone"), "gone") << gone;
    }
    for (const char* kept : { "Bookmarks\\a]", "Bookmarks\\a[", "Bookmarks\\ab", "Bookmarks\\b" })
        EXPECT_EQ(store().getString(kept, "v", "gone"), kept);

    // Recreated, the key starts empty.
    store().createSection("Bookmarks\\a");
    // A recreated key does not bring back the deleted values or subkeys.
    EXPECT_TRUE(store().values("Bookmarks\\a").empty());
    EXPECT_TRUE(store().subsections("Bookmarks\\a").empty());
}

TEST_P(SettingsStoreContract, ReplacesASectionWhole)
{
    store().writeString("Bookmarks\\book.txt", "", "1,1,0");
    store().writeString("Bookmarks\\book.txt", "0", "1,1,0,old");
    store().writeString("Bookmarks\\book.txt", "1", "2,2,0,old");
    store().writeString("Bookmarks\\book.txt\\below", "x", "y");

    // The fields are name, type, dword and string. The old values and the subkey "below" must all
    // be dropped.
    store().replaceSection("Bookmarks\\book.txt",
        { { "", SettingsValue::Type::String, 0, "5,0,0" }, { "0", SettingsValue::Type::String, 0, "7,0,0,new" } });

    auto values = store().values("Bookmarks\\book.txt");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].string, "5,0,0");
    EXPECT_EQ(values[1].string, "7,0,0,new");
    EXPECT_TRUE(store().subsections("Bookmarks\\book.txt").empty());
}

TEST_P(SettingsStoreContract, SectionsWithEmptyNamesAreNeverWritten)
{
    // A leading, trailing or doubled backslash leaves an empty part in the path. Both the write
    // and `createSection` must do nothing, leaving no key anywhere.
    for (const char* section : { "\\Parameters", "Parameters\\", "Bookmarks\\\\book" }) {
        store().writeInt(section, "FontSize", 30);
        store().createSection(section);
        EXPECT_FALSE(store().sectionExists(section)) << section;
        EXPECT_EQ(store().getInt(section, "FontSize", 1), 1) << section;
    }
    EXPECT_TRUE(store().subsections("").empty());
    EXPECT_TRUE(store().subsections("Bookmarks").empty());
}

// Names each case by its store, so results read as `Memory` or `Sqlite`.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreContract, ::testing::Values(StoreKind::Memory, StoreKind::Sqlite),
    [](const auto& info) { return info.param == StoreKind::Memory ? std::string("Memory") : std::string("Sqlite"); });

// Puts the process back in the "C" locale however the test ends.
struct LocaleGuard {
    // Runs even when an assertion ends the test early, so later tests start in the "C" locale with
    // no `LOCPATH`.
    ~LocaleGuard()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
};

// The reader runs in the user's locale and the command-line tool may not: a
// name written by one must be found by the other. Under Turkish rules the
// C library lowers 'I' to a dotless i, or not at all.
TEST(SettingsStoreLocale, NamesWithACapitalIAreFoundUnderATurkishLocale)
{
    if (!test::haveProgram("localedef"))
        GTEST_SKIP() << "localedef is not installed, so no Turkish locale can be made; skipping";
    test::TemporaryFolder folder;
    const char* locales[] = { "tr_TR.UTF-8", "tr_TR.ISO-8859-9" };
    for (const char* name : locales) {
        // Takes the text after "tr_TR.": "tr_TR.UTF-8" gives "UTF-8", and "tr_TR.ISO-8859-9" gives
        // "ISO-8859-9".
        std::string charmap = std::string(name).substr(6);
        // `localedef` compiles each locale into the temporary folder under its full name.
        // `setlocale` looks there once `LOCPATH` points to the folder.
        auto made = test::runCommand("localedef -i tr_TR -f " + charmap + " '" + (folder / name).string() + "' 2>&1");
        if (made.status != 0)
            GTEST_SKIP() << "localedef could not make " << name << " (" << made.output << "); skipping";
    }
    const auto database = folder / "settings.sqlite";
    const char* root = "Software\\Zelbo\\test";
    {
        // This store writes the names under the "C" locale, before any Turkish locale is set.
        SqliteSettingsStore store(database, root);
        ASSERT_TRUE(store.isPersistent()) << store.problem();
        store.writeInt("Parameters", "AllowOnlyOneInstance", 0);
        store.writeString("Bookmarks", "Idiot.txt", "0,0,1,2,/books/Idiot.txt");
        store.writeString("Bookmarks\\Idiot.txt", "", "5,0,0");
    }

    setenv("LOCPATH", folder.path().c_str(), 1);
    // Declared after `setenv`, so the restore runs when the test leaves this scope.
    LocaleGuard restore;
    for (const char* name : locales) {
        SCOPED_TRACE(name);
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr);
        const struct {
            const char* name;
            const char* folded;
        } names[] = {
            { "AllowOnlyOneInstance", "allowonlyoneinstance" },
            { "IDIOT.TXT", "idiot.txt" },
            { "Bookmarks\\Idiot.txt", "bookmarks\\idiot.txt" },
        };
        // Whatever the locale, folding must map "I" to a plain "i".
        for (const auto& row : names)
            EXPECT_EQ(foldSettingsName(row.name), row.folded);

        // Opened under the Turkish locale, this store must read values written under "C".
        SqliteSettingsStore store(database, root);
        EXPECT_EQ(store.readDword("Parameters", "AllowOnlyOneInstance"), std::optional<std::uint32_t>(0));
        EXPECT_EQ(store.getString("Bookmarks", "Idiot.txt", "missing"), "0,0,1,2,/books/Idiot.txt");
        EXPECT_EQ(store.getString("Bookmarks\\Idiot.txt", "", "missing"), "5,0,0");
        // Written under this locale, read under "C".
        store.writeString("Bookmarks", "Iliad.txt", name);
        // Back in "C", a new store must find the name written under Turkish rules, asked for in
        // upper case as "ILIAD.TXT".
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(SqliteSettingsStore(database, root).getString("Bookmarks", "ILIAD.TXT", "missing"), name);
    }
}

}
}
