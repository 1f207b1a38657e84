#include "platform/SqliteSettingsStore.h"

#include "platform/ErrorReporter.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cctype>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelbo {

namespace {

// The database layout. Keys are rows of their own so that empty keys exist
// and subkeys enumerate in creation order; values find their key by its folded
// path. Row ids give the order of first writing; an upsert keeps the row id,
// so rewriting a value keeps its place.
constexpr int SchemaVersion = 1;

constexpr const char* SchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS settings_keys (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL,
    fold TEXT NOT NULL UNIQUE,
    parent TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS settings_keys_parent ON settings_keys (parent, id);
CREATE TABLE IF NOT EXISTS settings_values (
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type TEXT NOT NULL CHECK (type IN ('dword', 'string')),
    data NOT NULL,
    UNIQUE (key, fold)
);
)sql";

// Indexed by SqliteSettingsStore::StatementId. Every name and value reaches
// the database as a bound parameter.
constexpr const char* StatementSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT name, type, data FROM settings_values WHERE key = ?1 AND fold = ?2",
    "SELECT name, type, data FROM settings_values WHERE key = ?1 ORDER BY id",
    ("INSERT INTO settings_values (key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
     "ON CONFLICT (key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"),
    "DELETE FROM settings_values WHERE key = ?1 AND fold = ?2",
    "SELECT path FROM settings_keys WHERE parent = ?1 ORDER BY id",
    "SELECT 1 FROM settings_keys WHERE fold = ?1",
    "INSERT OR IGNORE INTO settings_keys (path, fold, parent) VALUES (?1, ?2, ?3)",
    // A key and everything below it: the path itself, and the paths that
    // continue it with '\' (those sort from "path\" up to "path]").
    "DELETE FROM settings_keys WHERE fold = ?1 OR (fold >= ?2 AND fold < ?3)",
    "DELETE FROM settings_values WHERE key = ?1 OR (key >= ?2 AND key < ?3)",
};

// A writer waits this long for another process's transaction.
constexpr int BusyTimeoutMilliseconds = 5000;

std::string_view parentOf(std::string_view path)
{
    auto cut = path.rfind('\\');
    return cut == std::string_view::npos ? std::string_view {} : path.substr(0, cut);
}

std::string_view leafOf(std::string_view path)
{
    auto cut = path.rfind('\\');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string errorText(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The text of the first column of the first row, or empty. `error` gets
// SQLite's message of a failure, taken before the statement is finalised
// (which resets it to "not an error").
std::string pragmaText(sqlite3* db, const char* sql, int* result = nullptr, std::string* error = nullptr)
{
    sqlite3_stmt* statement = nullptr;
    std::string answer;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(statement, 0))
            answer = reinterpret_cast<const char*>(text);
    } else if (error) {
        *error = errorText(db);
    }
    sqlite3_finalize(statement);
    if (result)
        *result = rc;
    return answer;
}

// Switching a new database to write-ahead logging needs it to itself, and
// SQLite answers "busy" at once instead of waiting when another process is
// opening it at the same moment; so the switch is retried for as long as a
// writer would wait.
bool switchToWriteAheadLog(sqlite3* db)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMilliseconds);
    for (;;) {
        int rc = SQLITE_OK;
        if (pragmaText(db, "PRAGMA journal_mode = WAL", &rc) == "wal")
            return true;
        bool busy = (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
        if (!busy || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether the file can be read as a database at all, without writing to it;
// `why` gets the first problem found.
bool passesQuickCheck(sqlite3* db, std::string* why = nullptr)
{
    std::string error;
    std::string answer = pragmaText(db, "PRAGMA quick_check", nullptr, &error);
    if (answer == "ok")
        return true;
    if (why)
        *why = !error.empty() ? error : answer.substr(0, answer.find('\n'));
    return false;
}

// Creates the missing folders of the path with the mode the user's
// configuration folders get.
void createFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return;
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

}

// A prepared statement in use: binds its parameters (always as copies) and
// resets it when it goes, so the next user starts clean.
class SqliteSettingsStore::Query {
public:
    explicit Query(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    ~Query()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int index, std::string_view text)
    {
        // An empty view may have no data pointer, which would bind NULL.
        if (m_statement)
            sqlite3_bind_text64(m_statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return *this;
    }
    Query& bind(int index, std::int64_t number)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, number);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE; }
    bool run() { return step() == SQLITE_DONE; }

    std::string text(int column) const
    {
        const auto* bytes = sqlite3_column_text(m_statement, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : std::string {};
    }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }
    std::int64_t number(int column) const { return sqlite3_column_int64(m_statement, column); }

    // A value row (name, type, data), or nothing when the row is not one this
    // store could have written.
    std::optional<SettingsValue> value() const
    {
        SettingsValue value;
        value.name = text(0);
        auto kind = text(1);
        if (kind == "dword") {
            auto number = this->number(2);
            if (type(2) != SQLITE_INTEGER || number < 0 || number > 0xFFFFFFFF)
                return std::nullopt;
            value.type = SettingsValue::Type::Dword;
            value.dword = static_cast<std::uint32_t>(number);
        } else if (kind == "string") {
            if (type(2) != SQLITE_TEXT)
                return std::nullopt;
            value.type = SettingsValue::Type::String;
            value.string = text(2);
        } else {
            return std::nullopt;
        }
        return value;
    }

private:
    sqlite3_stmt* m_statement;
};

// BEGIN IMMEDIATE takes the write lock at once, so the busy timeout covers the
// whole transaction; a deferred one could fail when it upgrades a read.
class SqliteSettingsStore::WriteTransaction {
public:
    explicit WriteTransaction(SqliteSettingsStore& store)
        : m_store(store)
        , m_open(Query(store.m_statements[Begin]).run())
    {
    }
    ~WriteTransaction()
    {
        if (m_open)
            Query(m_store.m_statements[Rollback]).run();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        if (!Query(m_store.m_statements[Commit]).run())
            return false; // the destructor rolls back
        m_open = false;
        return true;
    }

private:
    SqliteSettingsStore& m_store;
    bool m_open;
};

std::string exeBaseName(std::string_view modulePath)
{
    auto cut = modulePath.find_last_of("\\/");
    auto name = cut == std::string_view::npos ? modulePath : modulePath.substr(cut + 1);
    if (name.size() >= 4) {
        auto extension = name.substr(name.size() - 4);
        if (extension[0] == '.' && std::tolower(static_cast<unsigned char>(extension[1])) == 'e'
            && std::tolower(static_cast<unsigned char>(extension[2])) == 'x'
            && std::tolower(static_cast<unsigned char>(extension[3])) == 'e')
            name.remove_suffix(4);
    }
    return std::string(name);
}

std::string settingsRootFor(std::string_view modulePath)
{
    return "Software\\Zelbo\\" + exeBaseName(modulePath);
}

std::string currentExecutablePath()
{
    std::string path(256, '\0');
    for (;;) {
        auto length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    // An executable replaced while it runs (an upgrade) is reported with this
    // suffix; its settings are still those of its name.
    constexpr std::string_view Deleted = " (deleted)";
    if (path.ends_with(Deleted))
        path.resize(path.size() - Deleted.size());
    return path;
}

SqliteSettingsStore::SqliteSettingsStore(const std::filesystem::path& databasePath, std::string root)
    : m_databasePath(databasePath)
    , m_root(std::move(root))
{
    std::string why;
    if (databasePath.empty()) {
        why = "no folder for the settings is known (HOME is not set)";
    } else if (openFile(databasePath, why)) {
        return;
    }
    closeDatabase();
    m_problem = { "The settings file '%s' cannot be used: %s. Settings changed now are kept only until the program ends.",
        { databasePath.string(), why } };
    openInMemory(databasePath);
}

SqliteSettingsStore::~SqliteSettingsStore()
{
    closeDatabase();
}

std::filesystem::path SqliteSettingsStore::defaultDatabasePath()
{
    constexpr const char* FileName = "settings.sqlite";
    if (const char* folder = std::getenv("ZELBO_CONFIG_DIR"); folder && *folder)
        return std::filesystem::path(folder) / FileName;
    if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder && *folder == '/')
        return std::filesystem::path(folder) / "zelbo" / FileName;
    std::filesystem::path home;
    if (const char* folder = std::getenv("HOME"); folder && *folder) {
        home = folder;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        home = entry->pw_dir;
    } else {
        return {};
    }
    return home / ".config" / "zelbo" / FileName;
}

bool SqliteSettingsStore::openFile(const std::filesystem::path& databasePath, std::string& why)
{
    createFolders(databasePath.parent_path());
    if (sqlite3_open_v2(databasePath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        why = errorText(m_db);
        return false;
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMilliseconds);
    // Checked before anything is written, so a damaged file stays as it was.
    std::string damage;
    if (!passesQuickCheck(m_db, &damage)) {
        why = "it is damaged or not a settings database (" + damage + ")";
        return false;
    }
    if (sqlite3_db_readonly(m_db, "main") != 0) {
        why = "it is read-only";
        return false;
    }
    return prepareSchema(true, why);
}

void SqliteSettingsStore::openInMemory(const std::filesystem::path& databasePath)
{
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        closeDatabase();
        return;
    }
    // Keep what the file still holds when it can be read.
    sqlite3* file = nullptr;
    std::error_code error;
    if (!databasePath.empty() && std::filesystem::is_regular_file(databasePath, error)
        && sqlite3_open_v2(databasePath.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(file, BusyTimeoutMilliseconds);
        if (passesQuickCheck(file)) {
            if (auto* backup = sqlite3_backup_init(m_db, "main", file, "main")) {
                sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
            }
        }
    }
    sqlite3_close_v2(file);
    std::string why;
    if (prepareSchema(false, why))
        return;
    // The copy had tables of another kind: start from nothing.
    closeDatabase();
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
        || !prepareSchema(false, why))
        closeDatabase();
}

bool SqliteSettingsStore::prepareSchema(bool writeAheadLog, std::string& why)
{
    sqlite3_extended_result_codes(m_db, 1);
    // Decided before anything is written, so another program's database, or
    // one of a newer layout, stays exactly as it was.
    // One statement, so all come from the same snapshot even while another
    // process is creating the tables.
    auto state = pragmaText(m_db,
        "SELECT (SELECT user_version FROM pragma_user_version) || ',' || (SELECT count(*) FROM sqlite_schema) || ','"
        " || (SELECT count(*) FROM sqlite_schema WHERE (type, name) IN (VALUES ('table', 'settings_keys'),"
        " ('index', 'settings_keys_parent'), ('table', 'settings_values')))");
    auto comma = state.find(',');
    auto secondComma = comma == std::string::npos ? comma : state.find(',', comma + 1);
    if (secondComma == std::string::npos) {
        why = "it cannot be read (" + errorText(m_db) + ")";
        return false;
    }
    auto version = std::atoi(state.c_str());
    auto tables = std::atoi(state.c_str() + comma + 1);
    // All of the schema's tables and index are there already.
    const bool complete = std::atoi(state.c_str() + secondComma + 1) == 3;
    if (version > SchemaVersion) {
        why = "it was written by a newer version of the program";
        return false;
    }
    if (version == 0 && tables > 0) {
        why = "it is not a settings database";
        return false;
    }
    // A database of this layout must hold its tables before anything is
    // written: one with other tables under the same version stays untouched.
    if (version == SchemaVersion && !preparesStatements(why))
        return false;
    if (writeAheadLog) {
        if (!switchToWriteAheadLog(m_db)) {
            why = "it cannot be switched to write-ahead logging (" + errorText(m_db) + ")";
            return false;
        }
        // Each commit is synced, so a write survives a power loss too.
        execute(m_db, "PRAGMA synchronous = FULL");
    }
    // Nothing to create: a start that only reads writes nothing, and waits
    // for no sync of the disk before its window shows.
    if (version == SchemaVersion && complete)
        return true;
    bool created = execute(m_db, "BEGIN IMMEDIATE") && execute(m_db, SchemaSql)
        && execute(m_db, ("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str()) && execute(m_db, "COMMIT");
    if (!created) {
        why = errorText(m_db);
        execute(m_db, "ROLLBACK");
        return false;
    }
    return preparesStatements(why);
}

bool SqliteSettingsStore::preparesStatements(std::string& why)
{
    // Preparing reads the schema and writes nothing.
    for (int i = 0; i < StatementCount; ++i) {
        auto& statement = m_statements[static_cast<std::size_t>(i)];
        if (statement)
            continue;
        if (sqlite3_prepare_v3(m_db, StatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            why = "its tables are not those of a settings database (" + errorText(m_db) + ")";
            return false;
        }
    }
    return true;
}

void SqliteSettingsStore::closeDatabase()
{
    for (auto*& statement : m_statements) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteSettingsStore::keyPath(std::string_view section, std::string& path, std::string& fold) const
{
    if (!m_db || !isValidSettingsSection(section))
        return false;
    path = m_root;
    if (!section.empty()) {
        if (!path.empty())
            path += '\\';
        path += section;
    }
    if (path.empty())
        return false;
    fold = foldSettingsName(path);
    return true;
}

bool SqliteSettingsStore::createKeyChain(const std::string& path, const std::string& fold)
{
    {
        Query exists(m_statements[KeyExists]);
        exists.bind(1, fold);
        if (exists.step() == SQLITE_ROW)
            return true;
    }
    // Each missing ancestor is created before its child, so subkeys list in
    // creation order.
    std::size_t end = 0;
    do {
        end = path.find('\\', end + 1);
        std::string_view prefix = std::string_view(path).substr(0, end);
        auto prefixFold = foldSettingsName(prefix);
        Query insert(m_statements[InsertKey]);
        insert.bind(1, prefix).bind(2, prefixFold).bind(3, foldSettingsName(parentOf(prefix)));
        if (!insert.run())
            return false;
    } while (end != std::string::npos);
    return true;
}

bool SqliteSettingsStore::upsert(const std::string& keyFold, const SettingsValue& value)
{
    Query query(m_statements[UpsertValue]);
    query.bind(1, keyFold).bind(2, value.name).bind(3, foldSettingsName(value.name));
    if (value.type == SettingsValue::Type::Dword)
        query.bind(4, std::string_view("dword")).bind(5, static_cast<std::int64_t>(value.dword));
    else
        query.bind(4, std::string_view("string")).bind(5, value.string);
    return query.run();
}

bool SqliteSettingsStore::deleteTree(const std::string& fold)
{
    for (auto id : { DeleteKeyTree, DeleteValueTree }) {
        Query query(m_statements[id]);
        query.bind(1, fold).bind(2, fold + '\\').bind(3, fold + ']');
        if (!query.run())
            return false;
    }
    return true;
}

std::optional<SettingsValue> SqliteSettingsStore::readValue(std::string_view section, std::string_view name) const
{
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return std::nullopt;
    Query query(m_statements[SelectValue]);
    query.bind(1, fold).bind(2, foldSettingsName(name));
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return query.value();
}

template<typename Body>
void SqliteSettingsStore::write(Body body)
{
    std::string why;
    int code = SQLITE_OK;
    {
        WriteTransaction transaction(*this);
        if (transaction.isOpen() && body() && transaction.commit())
            return;
        // Taken before the rollback, which clears it. The transaction is
        // rolled back as it goes, so the file holds every write committed
        // before this one.
        why = errorText(m_db);
        code = m_db ? sqlite3_errcode(m_db) & 0xFF : SQLITE_NOMEM;
    }
    // Another process holding the file longer than a writer waits is no
    // fault of the file: only this write is lost.
    if (!isPersistent() || code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return;
    // A write the file refuses (a full disk, a file made read-only, an I/O
    // error): the session goes on in memory
    // from what the file holds, the file stays as it is, and the user is
    // told once.
    closeDatabase();
    m_problem = { "The settings file '%s' cannot be written: %s. Settings changed now are kept only until the program ends.",
        { m_databasePath.string(), why } };
    openInMemory(m_databasePath);
    if (m_reporter)
        reportMessage(*m_reporter, m_problem);
    WriteTransaction transaction(*this);
    if (transaction.isOpen() && body())
        transaction.commit();
}

void SqliteSettingsStore::reportProblemsTo(ErrorReporter* reporter)
{
    m_reporter = reporter;
}

void SqliteSettingsStore::writeValue(std::string_view section, const SettingsValue& value)
{
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return;
    write([&] { return createKeyChain(path, fold) && upsert(fold, value); });
}

void SqliteSettingsStore::deleteValue(std::string_view section, std::string_view name)
{
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return;
    write([&] {
        Query query(m_statements[DeleteValue]);
        query.bind(1, fold).bind(2, foldSettingsName(name));
        return query.run();
    });
}

std::vector<SettingsValue> SqliteSettingsStore::values(std::string_view section) const
{
    std::vector<SettingsValue> result;
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return result;
    Query query(m_statements[SelectValues]);
    query.bind(1, fold);
    while (query.step() == SQLITE_ROW) {
        if (auto value = query.value())
            result.push_back(std::move(*value));
    }
    return result;
}

std::vector<std::string> SqliteSettingsStore::subsections(std::string_view section) const
{
    std::vector<std::string> result;
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return result;
    Query query(m_statements[SelectSubkeys]);
    query.bind(1, fold);
    while (query.step() == SQLITE_ROW)
        result.emplace_back(leafOf(query.text(0)));
    return result;
}

bool SqliteSettingsStore::sectionExists(std::string_view section) const
{
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return false;
    Query query(m_statements[KeyExists]);
    query.bind(1, fold);
    return query.step() == SQLITE_ROW;
}

void SqliteSettingsStore::createSection(std::string_view section)
{
    std::string path, fold;
    if (!keyPath(section, path, fold))
        return;
    write([&] { return createKeyChain(path, fold); });
}

void SqliteSettingsStore::deleteSection(std::string_view section)
{
    std::string path, fold;
    // The root itself is never deleted through its own store.
    if (section.empty() || !keyPath(section, path, fold))
        return;
    write([&] { return deleteTree(fold); });
}

void SqliteSettingsStore::replaceSection(std::string_view section, const std::vector<SettingsValue>& values)
{
    std::string path, fold;
    if (section.empty() || !keyPath(section, path, fold))
        return;
    write([&] {
        if (!deleteTree(fold) || !createKeyChain(path, fold))
            return false;
        for (const auto& value : values) {
            if (!upsert(fold, value))
                return false;
        }
        return true;
    });
}

}
