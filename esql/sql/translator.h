// translator.h: Informix SQL in, SQLite SQL out.
//
// translate() reads one Informix statement (a trailing semicolon is allowed),
// checks it against the column catalog and returns what the runtime core has
// to do: SQLite statements to run, or an action the core performs itself
// (open a database, begin a transaction, apply a setting...), together with
// the DESCRIBE view of the statement (statement type, result columns,
// parameter types).
//
// Purity: the result depends only on the text, the catalog's contents and the
// Settings.  The core caches translations per statement text; it must drop
// the cache when CatalogReader::generation() changes (any DDL, from any
// connection) or when the Settings it translated with change.
//
// A translation with several SQLite statements (CREATE TABLE: the table, its
// catalog rows, its serial triggers) must run as one unit: the core runs them
// inside a savepoint and rolls it back when one fails.
//
// Threading: translate() keeps no state of its own.  A CatalogReader belongs
// to one connection handle and is used by one thread at a time, like the
// handle.
#ifndef ZERK2_ESQL_SQL_TRANSLATOR_H
#define ZERK2_ESQL_SQL_TRANSLATOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace esql::sql {

// A failure as a server reports it.  offset is the byte offset in the
// statement text where the fault was found (sqlerrd[4]), 0 when unknown.
// A statement nesting expressions, function calls or queries deeper than
// kMaxNesting levels is refused as too complex (sqlerrm says so), before
// its depth can exhaust the stack of the thread translating it.  SQLite
// itself takes fewer than a hundred nested parentheses.
inline constexpr int kTooComplex = -362;
inline constexpr int kMaxNesting = 32;

struct Error : std::runtime_error {
  Error(int code, std::string errm = {}, int at = 0, int isam_code = 0);
  int sqlcode;
  int isam;
  std::string sqlerrm;
  int offset;
};

// One described value: a result column or a parameter.  sqltype is 0..16
// (never the not-null flag), or -1 for a parameter whose type cannot be
// inferred.  sqllen is the length for character types, the qualifier for
// DATETIME/INTERVAL, the precision word p*256+s for DECIMAL/MONEY (s = 255 for
// a floating decimal), the fixed size for the other types.
struct ColumnDesc {
  int16_t sqltype = -1;
  int32_t sqllen = 0;
  std::string name;
  bool nullable = true;
};

enum class Action {
  Run,             // run `sqlite` in order
  CreateDatabase,  // database, log_mode; then run `sqlite` on the new file
  Database,        // database, exclusive
  CloseDatabase,
  DropDatabase,  // database
  Begin,
  Commit,
  Rollback,
  SetIsolation,     // isolation
  SetLockMode,      // lock_wait
  SetExplain,       // explain, explain_file
  SetOptimization,  // optimize_high
  LockTable,        // table, lock_exclusive; `sqlite` is empty
  UnlockTable,      // table
  ExecuteProcedure  // procedure, `sqlite` holds one SELECT of the arguments
};

enum class LogMode { None, Buffered, Logged, Ansi };
enum class Isolation { DirtyRead, CommittedRead, CursorStability, RepeatableRead };

struct Translation {
  int statement_type = 0;  // SQ_* of client/ifxApi.h, what DESCRIBE returns
  Action action = Action::Run;

  // SQLite statements, run in order.  `main` is the index of the one whose
  // rows are the result (SELECT) or whose changes() are the rows processed.
  std::vector<std::string> sqlite;
  std::size_t main = 0;

  std::vector<ColumnDesc> columns;  // result columns of a SELECT
  std::vector<ColumnDesc> params;   // one per '?' of the text, in order

  // Action arguments.
  std::string database;
  LogMode log_mode = LogMode::None;
  bool exclusive = false;
  Isolation isolation = Isolation::CommittedRead;
  int lock_wait = 0;  // seconds; -1 waits forever, 0 does not wait
  bool explain = false;
  std::string explain_file;  // SET EXPLAIN FILE TO: where plans go
  bool optimize_high = true;
  std::string table;  // LOCK/UNLOCK TABLE, and the target of INSERT/UPDATE/DELETE
  bool lock_exclusive = false;
  std::string procedure;

  // INSERT into a table with a SERIAL column: its name, and a query with one
  // '?' (the new row's rowid) that reads the value the row got (sqlerrd[1]).
  std::string serial_column;
  std::string serial_query;

  // SELECT ... FOR UPDATE: the table whose rows are locked as they are
  // fetched.  The main statement then has one more result column than
  // `columns`: the last one is that table's rowid.
  std::string for_update_table;
  bool for_update = false;
  bool read_only = false;

  // UPDATE/DELETE ... WHERE CURRENT OF cursor: the cursor's name; the main
  // statement ends with "rowid = ?" as its last parameter, which the core
  // binds to the cursor's current rowid (that parameter is not in `params`).
  std::string current_of;

  std::string into_temp;         // SELECT ... INTO TEMP target
  bool changes_catalog = false;  // DDL: the core drops its cached translations
};

// Settings a translation depends on.
struct Settings {
  std::string dbdate = "MDY4/";  // form of quoted dates compared with DATE columns
  std::string dbcentury = "R";
  bool delimident = false;  // "..." is an identifier rather than a string
  std::string user;         // owner recorded for new tables
  // The database is in ANSI mode: a character value longer than its column
  // is refused (-1279) instead of cut.
  bool ansi = false;
  bool operator==(const Settings &) const = default;
};

// Informix type of one column as the catalog records it.
struct CatalogColumn {
  std::string name;
  int16_t coltype = 0;  // with +256 for NOT NULL, as syscolumns has it
  int32_t collength = 0;
  bool has_default = false;
};

struct CatalogTable {
  std::string name;
  std::string owner;
  int tabid = 0;
  bool view = false;
  bool temp = false;
  std::vector<CatalogColumn> columns;
  const CatalogColumn *find(std::string_view column) const;
};

// Reads the catalog of one connection handle.  Lookups are cached; the cache
// is dropped when SQLite's schema version (main or temp) moves, which every
// DDL statement does, from this or any other connection.
class CatalogReader {
 public:
  explicit CatalogReader(sqlite3 *db);
  CatalogReader(const CatalogReader &) = delete;
  CatalogReader &operator=(const CatalogReader &) = delete;
  ~CatalogReader();

  // The table or view of that name (lower-case, owner stripped), or nullptr.
  // The pointer is valid until the next call on this reader.
  const CatalogTable *table(std::string_view name);
  bool index_exists(std::string_view name);
  // The SQLite CREATE TABLE text of a table (of the temp schema when
  // `temp`), empty when there is none.
  std::string table_sql(std::string_view name, bool temp);
  // Changes whenever the schema changes; the core compares it to drop its
  // cached translations.
  uint64_t generation();

  // While a Pin lives, the schema is checked once, when it is made, instead
  // of at every lookup: one prepare asks the catalog several times, and a
  // schema change by another connection in the middle of it would race
  // with the prepare anyway.
  class Pin {
   public:
    explicit Pin(CatalogReader &reader) : reader_(reader), outer_(reader.pinned_) {
      if (!outer_) reader_.refresh();
      reader_.pinned_ = true;
    }
    ~Pin() { reader_.pinned_ = outer_; }
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;

   private:
    CatalogReader &reader_;
    bool outer_;
  };

 private:
  void refresh();
  int64_t kept_pragma(sqlite3_stmt *&st, const char *sql);
  sqlite3 *db_;
  sqlite3_stmt *main_version_st_ = nullptr;
  sqlite3_stmt *temp_version_st_ = nullptr;
  bool pinned_ = false;
  int64_t main_version_ = -1;
  int64_t temp_version_ = -1;
  uint64_t generation_ = 0;
  std::map<std::string, std::optional<CatalogTable>, std::less<>> cache_;
};

// Creates the catalog tables (systables, syscolumns, sysindexes,
// sysconstraints and the engine's serial counters) in a new database, or
// the ones missing in an older one.  Idempotent.
void install_catalog(sqlite3 *db);

// Per-handle facts the SQL functions read (USER, DBSERVERNAME, DBDATE for
// DATE(text)...).  Copied into the handle; released when it closes.
struct Session {
  std::string user;
  std::string dbservername;
  std::string dbdate = "MDY4/";
  std::string dbcentury = "R";
};

// Registers the SQL functions that translations use.  The core calls it on
// every new handle.  A function that fails reports the server's code at the
// head of its message ("-1205"), which the core's error mapping reads.
// MATCHES and LIKE compare bytes, case-sensitively, as a server does.
void register_functions(sqlite3 *db, const Session &session);

Translation translate(std::string_view text, CatalogReader &catalog, const Settings &settings);

}  // namespace esql::sql

#endif
