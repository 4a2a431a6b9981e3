// apply_statements_p.h (internal): the dataset's own statements while
// ApplyUpdates walks its cached rows.
//
// Posting sends one statement per row with the rowid written into its text.
// Applying thousands of cached rows that way would prepare thousands of
// texts, so the walk prepares each kind of statement once, with the rowid as
// a marker ("update t set (a, b) = (?, ?) where rowid = ?;", "delete from t
// where rowid = ?", the insert as it is), and runs it for every row of that
// kind.  A row's values go to the server straight from the cached row: its
// entries are lent to the statement's input descriptor for the one
// execution, not copied, and taken back whatever happens.
//
// Lifetime: one walk, a local of ApplyUpdates; the statements are unprepared
// and freed with it.  The database must outlive it.
#ifndef ZERK2_DATASET_INTERNAL_APPLY_STATEMENTS_P_H
#define ZERK2_DATASET_INTERNAL_APPLY_STATEMENTS_P_H

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/db/db_types.h"
#include "host/db/field.h"
#include "statement/statement.h"

namespace zerk2::internal {

class ApplyStatements {
 public:
  // One kind of statement: its text, the fields whose columns it binds in
  // order (then, for updates and deletes, the rowid), and the statement
  // once prepared.
  struct Kind {
    std::string text;
    std::vector<host::TField *> fields;
    bool binds_rowid = false;
    std::unique_ptr<TIfxStatement> statement;
  };

  explicit ApplyStatements(TIDatabase *Database) : database_(Database) {}
  ApplyStatements(const ApplyStatements &) = delete;
  ApplyStatements &operator=(const ApplyStatements &) = delete;
  ~ApplyStatements() {
    for (Kind &k : kinds_) {
      if (!k.statement) continue;
      try {
        k.statement->UnPrepare();
      } catch (...) {
        // The prepared statement goes with the connection at the latest.
      }
    }
  }

  TIDatabase *database() const noexcept { return database_; }
  Kind &operator[](host::TUpdateKind K) { return kinds_[static_cast<std::size_t>(K)]; }

  // The kind's statement, prepared on first use with an input descriptor of
  // one entry per bound column.
  TIfxStatement &prepared(Kind &K) {
    if (!K.statement) {
      auto statement = std::make_unique<TIfxStatement>(database_);
      statement->SetSQL(K.text);
      statement->SetParamCheck(true);
      statement->Prepare();
      statement->AllocateInDescriptorArea(static_cast<int>(K.fields.size()) + K.binds_rowid);
      K.statement = std::move(statement);
    }
    return *K.statement;
  }

 private:
  TIDatabase *database_;
  std::array<Kind, 3> kinds_;
};

// Lends the columns of Row that K binds to K's input descriptor for one
// execution: the entries are copied as they are (their value memory stays
// the row's), and the descriptor gets its own empty entries back when this
// goes, so the statement never frees what belongs to the row.
class LentRow {
 public:
  LentRow(ApplyStatements::Kind &K, const ifx_sqlvar_t *Row) : sqlda_(K.statement->GetInSqlda()) {
    ifx_sqlvar_t *entries = sqlda_->sqlvar;
    std::size_t n = 0;
    for (host::TField *field : K.fields) entries[n++] = Row[field->GetFieldNo() - 1];
    if (K.binds_rowid) entries[n] = Row[0];  // the rowid column
  }
  LentRow(const LentRow &) = delete;
  LentRow &operator=(const LentRow &) = delete;
  ~LentRow() { std::memset(sqlda_->sqlvar, 0, sizeof(ifx_sqlvar_t) * sqlda_->sqld); }

 private:
  ifx_sqlda_t *sqlda_;
};

}  // namespace zerk2::internal

#endif  // ZERK2_DATASET_INTERNAL_APPLY_STATEMENTS_P_H
