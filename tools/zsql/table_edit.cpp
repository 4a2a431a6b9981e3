// The table edit mode: a TITable with cached updates.  Changes stay in the
// table's cache; apply writes them all inside one transaction, or none.
//
// Before anything is written every changed or deleted row is looked up in
// the table by the values it was read with (inside the transaction that
// then writes it): a row that another program changed or deleted meanwhile
// is reported and nothing is written, instead of being overwritten by its
// rowid.  A failure while writing rolls the transaction back and drops the
// cached changes, because the rows written before it count as applied in
// the cache and could not be applied again.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "connection/database.h"
#include "dataset/ifx_query.h"
#include "dataset/ifx_table.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/exception.h"
#include "tools/zsql/edit_command.h"
#include "tools/zsql/line_source.h"
#include "tools/zsql/query_rows.h"
#include "tools/zsql/session.h"
#include "tools/zsql/splitter.h"

namespace zsql {

namespace {

constexpr int kShowRows = 20;

const char *status_text(host::TUpdateStatus s) {
  switch (s) {
    case host::usModified:
      return "modified";
    case host::usInserted:
      return "inserted";
    case host::usDeleted:
      return "deleted";
    default:
      return "";
  }
}

bool comparable(const host::TField *f) {
  return f->GetDataType() != host::ftBlob && f->GetDataType() != host::ftMemo;
}

class TableEditor {
 public:
  TableEditor(Session &S, LineSource &Lines, const std::string &Table)
      : s_(S), lines_(Lines), name_(Table), t_(std::make_unique<zerk2::TITable>(nullptr)) {
    t_->DatabaseName = &S.database();
    t_->TableName = Table;
    t_->CachedUpdates = true;
    t_->Open();
    s_.out().write("Editing " + Table + " (" + std::to_string(t_->GetRecordCount()) +
                   " rows); changes are kept until apply.  help lists the commands.\n");
    s_.out().flush();
  }

  // False when a command failed outside an interactive session.
  bool run() {
    bool warned = false;
    while (true) {
      const auto line = lines_.read_line("edit " + name_ + "> ");
      if (!line) return finish_without_apply();
      if (trim(*line).empty()) continue;
      lines_.remember(*line);
      const EditParse p = parse_edit(*line);
      if (!p.command) {
        s_.error("zsql: " + p.error);
        if (!s_.interactive()) return false;
        continue;
      }
      const EditCommand &c = *p.command;
      if (c.kind == EditKind::Quit) {
        if (t_->UpdatesPending && !warned) {
          s_.error("zsql: changes are pending: apply or cancel them (quit again drops them)");
          warned = true;
          continue;
        }
        return finish_without_apply();
      }
      warned = false;
      if (!s_.guarded([&] { perform(c); }) && !s_.interactive()) return false;
    }
  }

 private:
  bool finish_without_apply() {
    if (t_->UpdatesPending) {
      t_->CancelUpdates();
      s_.note("Pending changes dropped.");
    }
    t_->Close();
    return true;
  }

  void perform(const EditCommand &c) {
    switch (c.kind) {
      case EditKind::Show:
        show(c.row > 0 ? c.row : 1, c.count > 0 ? c.count : kShowRows);
        return;
      case EditKind::Set:
        go_to(c.row);
        t_->Edit();
        assign(c.values, false);
        return;
      case EditKind::Insert:
        t_->Append();
        assign(c.values, true);
        return;
      case EditKind::Delete:
        go_to(c.row);
        t_->Delete();
        return;
      case EditKind::Pending:
        pending();
        return;
      case EditKind::Apply:
        apply();
        return;
      case EditKind::Cancel:
        t_->CancelUpdates();
        s_.note("Changes dropped.");
        return;
      case EditKind::Help:
        s_.out().write(edit_help());
        s_.out().flush();
        return;
      case EditKind::Quit:
        return;
    }
  }

  void go_to(int row) {
    if (row > t_->GetRecordCount())
      throw host::Exception("There is no row " + std::to_string(row) + " (" +
                            std::to_string(t_->GetRecordCount()) + " rows).");
    t_->SetRecNo(row);
  }

  // Values into the record being edited or inserted, then posted into the
  // cache; a mistake cancels the record.
  void assign(const std::vector<Assignment> &values, bool inserting) {
    try {
      std::vector<host::TField *> given;
      for (const Assignment &a : values) {
        host::TField *f = t_->FieldByName(a.column);
        if (a.null)
          f->Clear();
        else
          f->SetAsString(a.value);
        given.push_back(f);
      }
      if (inserting) {
        // A SERIAL column not given takes the next number, as 0 asks.
        host::TFields *fields = t_->GetFields();
        for (int i = 0; i < fields->GetCount(); ++i) {
          host::TField *f = fields->GetField(i);
          if (f->GetDataType() == host::ftAutoInc &&
              std::find(given.begin(), given.end(), f) == given.end())
            f->SetAsInteger(0);
        }
      }
      t_->Post();
    } catch (...) {
      t_->Cancel();
      throw;
    }
  }

  // Rows with their numbers and what happened to them.
  void write_rows(const std::vector<RowText> &rows, const std::vector<Column> &columns) {
    auto writer = make_writer(Format::Table, s_.out());
    s_.out().begin_result();
    writer->begin(columns);
    for (const RowText &r : rows) writer->row(r);
    writer->end();
    s_.out().flush();
  }

  std::vector<Column> numbered_columns(const QueryRows &source) {
    std::vector<Column> columns = {{"#", ColumnKind::Number}, {"change", ColumnKind::Text}};
    columns.insert(columns.end(), source.columns().begin(), source.columns().end());
    return columns;
  }

  RowText numbered_row(const QueryRows &source, int number) {
    RowText values;
    source.current(values);
    RowText row = {{std::to_string(number), false}, {status_text(t_->UpdateStatus()), false}};
    row.insert(row.end(), values.begin(), values.end());
    return row;
  }

  void show(int from, int count) {
    QueryRows source(*t_);
    std::vector<RowText> rows;
    if (from <= t_->GetRecordCount()) {
      t_->SetRecNo(from);
      for (int n = from; n < from + count && !t_->GetEof(); ++n, t_->Next())
        rows.push_back(numbered_row(source, n));
    }
    write_rows(rows, numbered_columns(source));
  }

  void pending() {
    const zerk2::TUpdateRecordTypes shown = t_->UpdateRecordTypes;
    t_->UpdateRecordTypes =
        zerk2::TUpdateRecordTypes{zerk2::rtModified, zerk2::rtInserted, zerk2::rtDeleted};
    QueryRows source(*t_);
    std::vector<RowText> rows;
    int n = 0;
    for (t_->First(); !t_->GetEof(); t_->Next()) rows.push_back(numbered_row(source, ++n));
    t_->UpdateRecordTypes = shown;
    write_rows(rows, numbered_columns(source));
  }

  // Whether the row being applied is still in the table with the values it
  // was read with.
  bool still_as_read() {
    std::string where;
    std::vector<std::pair<host::TField *, host::Variant>> values;
    host::TFields *fields = t_->GetFields();
    for (int i = 0; i < fields->GetCount(); ++i) {
      host::TField *f = fields->GetField(i);
      if (!comparable(f)) continue;
      const host::Variant old = f->GetOldValue();
      if (!where.empty()) where += " and ";
      if (host::VarIsClear(old)) {
        where += f->GetFieldName() + " is null";
      } else {
        where += f->GetFieldName() + " = :v" + std::to_string(values.size());
        values.emplace_back(f, old);
      }
    }
    zerk2::TIQuery q(nullptr);
    q.DatabaseName = &s_.database();
    q.SQL.get()->SetTextStr("select count(*) from " + name_ + " where " + where);
    for (std::size_t i = 0; i < values.size(); ++i)
      q.ParamByName("v" + std::to_string(i))->AssignFieldValue(values[i].first, values[i].second);
    q.Open();
    const bool found = q.GetFields()->GetField(0)->GetAsInteger() > 0;
    q.Close();
    return found;
  }

  void apply() {
    if (!t_->UpdatesPending) {
      s_.note("Nothing to apply.");
      return;
    }
    zerk2::TIDatabase &db = s_.database();
    std::vector<std::string> conflicts;
    std::string failure;
    t_->OnUpdateError = [&](host::TDataSet *, host::EDatabaseError &E, host::TUpdateKind,
                            host::TUpdateAction &Action) {
      failure = E.what();
      Action = host::uaAbort;
    };
    db.StartTransaction();
    bool written = false;
    try {
      // First pass: every changed and deleted row must still be as read;
      // nothing is written (each row is skipped).
      t_->OnUpdateRecord = [&](host::TDataSet *, host::TUpdateKind Kind,
                               host::TUpdateAction &Action) {
        if (Kind != host::ukInsert && !still_as_read()) {
          std::string row;
          host::TFields *fields = t_->GetFields();
          for (int i = 0; i < fields->GetCount() && i < 3; ++i)
            row += (i ? ", " : "") + fields->GetField(i)->GetFieldName() + " " +
                   host::VarToStr(fields->GetField(i)->GetOldValue());
          conflicts.push_back(row);
        }
        Action = host::uaSkip;
      };
      t_->ApplyUpdates();
      if (!failure.empty()) throw host::Exception(failure);
      if (!conflicts.empty()) {
        db.Rollback();
        t_->OnUpdateRecord = nullptr;
        std::string text = "zsql: nothing was written: another program changed or deleted ";
        text += conflicts.size() == 1 ? "this row" : "these rows";
        text += " since they were read:";
        for (const auto &c : conflicts) text += "\n  " + c;
        text += "\n(cancel drops the changes; \\edit the table again to see it as it is now)";
        s_.error(text);
        return;
      }
      // Second pass: the dataset's own statements, by rowid.
      t_->OnUpdateRecord = [](host::TDataSet *, host::TUpdateKind, host::TUpdateAction &Action) {
        Action = host::uaRetry;
      };
      written = true;
      t_->ApplyUpdates();
      if (!failure.empty()) throw host::Exception(failure);
      db.Commit();
      t_->OnUpdateRecord = nullptr;
      t_->CommitUpdates();
    } catch (...) {
      t_->OnUpdateRecord = nullptr;
      db.Rollback();
      if (written) {
        t_->CancelUpdates();
        s_.error("zsql: nothing was written, and the cached changes were dropped:");
      }
      throw;
    }
    s_.note("Changes applied.");
  }

  Session &s_;
  LineSource &lines_;
  std::string name_;
  std::unique_ptr<zerk2::TITable> t_;
};

}  // namespace

void Session::edit(const std::string &Table) {
  if (!lines_) throw host::Exception("\\edit reads its commands from a terminal, a file or a pipe");
  if (!db_->Connected) throw host::Exception("No database is open.");
  TableEditor editor(*this, *lines_, Table);
  if (!editor.run()) throw host::Exception("\\edit " + Table + " stopped at an error");
}

}  // namespace zsql
