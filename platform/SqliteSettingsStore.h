#pragma once

#include "platform/Message.h"
#include "platform/SettingsStore.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zelbo {

class ErrorReporter;

// The reader's executable name. The command-line tool opens the reader's
// settings with settingsRootFor(ReaderExecutableName).
inline constexpr std::string_view ReaderExecutableName = "zelbo-reader";

// The module path after its last '\' or '/', without a final ".exe" in any
// case: what separates the settings of two differently named executables.
std::string exeBaseName(std::string_view modulePath);
// "Software\Zelbo\" + exeBaseName(modulePath).
std::string settingsRootFor(std::string_view modulePath);
// The full path of the running executable, or empty when the system does not
// tell.
std::string currentExecutablePath();

// The settings kept in one SQLite database shared by every executable of the
// user: one row per key (its full path, such as
// "Software\Zelbo\zelbo-reader\Parameters") and one row per value (the key's
// path, the value's name, its type and its data). Each store works below the
// root it is given.
//
// Every write is a transaction of its own, committed to the write-ahead log
// and synced before the call returns, so a crash right after a write loses
// nothing. Two processes may use the database at once: a writer waits for
// the other's transaction to end (up to a few seconds) instead of failing.
//
// A database that cannot be opened for writing, or is damaged, or was not
// made by this store, is never changed or removed; nor is one that refuses a
// write later (a full disk), which moves the session to memory from then on. The store then runs on a
// copy in memory: the file's settings when it can still be read, or none (so
// every read gives its default). The session stays consistent (what is
// written can be read back) but nothing is saved; problem() says why, for
// the application to tell the user.
class SqliteSettingsStore final : public SettingsStore {
public:
    SqliteSettingsStore(const std::filesystem::path& databasePath, std::string root);
    ~SqliteSettingsStore() override;

    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    // settings.sqlite in $ZELBO_CONFIG_DIR when set, else in
    // $XDG_CONFIG_HOME/zelbo (when that is an absolute path), else in
    // ~/.config/zelbo. Empty when there is no home folder either.
    static std::filesystem::path defaultDatabasePath();

    // Where a write the file refuses in the middle of a session is reported
    // (once: the store then runs in memory); none by default. The reporter
    // must outlive the store or be replaced first.
    void reportProblemsTo(ErrorReporter* reporter);

    // Whether the settings go to the database file.
    bool isPersistent() const { return m_problem.empty(); }
    // Why they do not, or empty.
    std::string problem() const { return m_problem.text(); }
    const Message& problemMessage() const { return m_problem; }
    const std::string& root() const { return m_root; }

    std::optional<SettingsValue> readValue(std::string_view section, std::string_view name) const override;
    void writeValue(std::string_view section, const SettingsValue& value) override;
    void deleteValue(std::string_view section, std::string_view name) override;
    std::vector<SettingsValue> values(std::string_view section) const override;
    std::vector<std::string> subsections(std::string_view section) const override;
    bool sectionExists(std::string_view section) const override;
    void createSection(std::string_view section) override;
    void deleteSection(std::string_view section) override;
    void replaceSection(std::string_view section, const std::vector<SettingsValue>& values) override;

private:
    enum StatementId {
        Begin,
        Commit,
        Rollback,
        SelectValue,
        SelectValues,
        UpsertValue,
        DeleteValue,
        SelectSubkeys,
        KeyExists,
        InsertKey,
        DeleteKeyTree,
        DeleteValueTree,
        StatementCount
    };
    class Query;
    class WriteTransaction;

    bool openFile(const std::filesystem::path& databasePath, std::string& why);
    void openInMemory(const std::filesystem::path& databasePath);
    bool prepareSchema(bool writeAheadLog, std::string& why);
    // Prepares the statements not prepared yet; false when the tables are
    // not this store's.
    bool preparesStatements(std::string& why);
    void closeDatabase();

    // The section's full key path and its folded form, or nothing for a
    // section that names no key.
    bool keyPath(std::string_view section, std::string& path, std::string& fold) const;
    // Runs a write in a transaction of its own; when the file refuses it,
    // moves the session to memory and runs it there.
    template<typename Body>
    void write(Body body);
    bool createKeyChain(const std::string& path, const std::string& fold);
    bool upsert(const std::string& keyFold, const SettingsValue& value);
    bool deleteTree(const std::string& fold);

    sqlite3* m_db { nullptr };
    std::array<sqlite3_stmt*, StatementCount> m_statements {};
    std::filesystem::path m_databasePath;
    std::string m_root;
    Message m_problem;
    ErrorReporter* m_reporter { nullptr };
};

}
