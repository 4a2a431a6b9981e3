// UNLOAD and LOAD: rows to and from files in the unload format.
//
// A LOAD runs inside one transaction of the database component: the first
// record that cannot be inserted (or read) undoes every record before it,
// and the error names the file's line.  A database without a transaction
// log has no transaction to undo; there the rows the load inserted are
// deleted again by their rowids, so the table is left as it was as well.
#include <sys/stat.h>

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "dataset/ifx_query.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/exception.h"
#include "tools/zsql/interrupt.h"
#include "tools/zsql/progress.h"
#include "tools/zsql/query_rows.h"
#include "tools/zsql/session.h"
#include "tools/zsql/unload_format.h"

namespace zsql {

namespace {

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_file(const std::string &name, const char *mode) {
  File f(std::fopen(name.c_str(), mode));
  if (!f) throw host::Exception("Cannot open file " + name + ": " + std::strerror(errno));
  return f;
}

constexpr std::size_t kWriteBlock = 1 << 16;
constexpr std::size_t kDeleteChunk = 500;

std::string rows_text(long long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// How a field of the file goes to its parameter: integers and binary
// floating point as numbers when the text is one (the server then converts
// nothing), everything else as the text itself, which the server converts
// to the column's type the way it reads a quoted literal (DECIMAL exactly,
// DATE by DBDATE) and refuses with its own error.
enum class Binding { Text, Integer, Float };

Binding binding_for(int sqltype) {
  switch (sqltype) {
    case SQLSMINT:
    case SQLINT:
    case SQLSERIAL:
      return Binding::Integer;
    case SQLFLOAT:
    case SQLSMFLOAT:
      return Binding::Float;
    default:
      return Binding::Text;
  }
}

void bind(host::TParam &param, Binding how, const FieldText &field) {
  if (field.null) {
    param.Clear();
    return;
  }
  const char *begin = field.text.data();
  const char *end = begin + field.text.size();
  if (how == Binding::Integer) {
    std::int32_t v = 0;
    const auto r = std::from_chars(begin, end, v);
    if (r.ec == std::errc() && r.ptr == end) {
      param.SetAsInteger(v);
      return;
    }
  } else if (how == Binding::Float) {
    double v = 0;
    const auto r = std::from_chars(begin, end, v);
    if (r.ec == std::errc() && r.ptr == end) {
      param.SetAsFloat(v);
      return;
    }
  }
  param.SetAsString(field.text);
}

}  // namespace

void Session::unload(const Statement &St) {
  File f = open_file(St.file, "w");
  long long rows = 0;
  try {
    auto q = new_query(St.body);
    q->CursorType = zerk2::ctScrollWithHold;
    q->Open();
    QueryRows source(*q);
    Progress progress("unload", 0);
    RowText row;
    std::string block;
    while (source.next(row)) {
      if (take_interrupt()) throw host::Exception("UNLOAD interrupted.");
      for (const FieldText &v : row) {
        if (v.null)
          append_unload_null(block, St.delimiter);
        else
          append_unload_field(block, v.text, St.delimiter);
      }
      block += '\n';
      ++rows;
      if (block.size() >= kWriteBlock) {
        if (std::fwrite(block.data(), 1, block.size(), f.get()) != block.size())
          throw host::Exception("Cannot write " + St.file + ": " + std::strerror(errno));
        block.clear();
      }
      progress.update(0, rows);
    }
    q->Close();
    if (std::fwrite(block.data(), 1, block.size(), f.get()) != block.size() ||
        std::fflush(f.get()) != 0)
      throw host::Exception("Cannot write " + St.file + ": " + std::strerror(errno));
  } catch (...) {
    // Half a file would pass for the whole result.
    f.reset();
    std::remove(St.file.c_str());
    throw;
  }
  note(rows_text(rows) + " unloaded.");
}

void Session::load(const Statement &St) {
  zerk2::TIDatabase &db = *db_;
  if (!db.Connected) throw host::Exception("No database is open.");
  File f = open_file(St.file, "r");
  struct stat info {};
  const std::int64_t size = ::fstat(::fileno(f.get()), &info) == 0 ? info.st_size : 0;

  // The target's columns, in the order the file holds them.
  std::string column_list;
  for (std::size_t i = 0; i < St.columns.size(); ++i)
    column_list += (i ? ", " : "") + St.columns[i];
  auto probe = new_query("select " + (St.columns.empty() ? std::string("*") : column_list) +
                         " from " + St.table + " where 1 = 0");
  probe->Open();
  std::string names, markers;
  const int count = probe->GetFields()->GetCount();
  std::vector<Binding> bindings;
  const ifx_sqlda_t *described = probe->GetCursor()->GetOutSqlda();
  for (int i = 0; i < count; ++i) {
    host::TField *column = probe->GetFields()->GetField(i);
    names += (i ? ", " : "") + column->GetFieldName();
    markers += (i ? ", :p" : ":p") + std::to_string(i + 1);
    const int entry = column->GetFieldNo() - 1;
    bindings.push_back(described && entry >= 0 && entry < described->sqld
                           ? binding_for(described->sqlvar[entry].sqltype & SQLTYPE)
                           : Binding::Text);
  }
  probe->Close();

  auto insert = new_query("insert into " + St.table + " (" + names + ") values (" + markers + ")");
  insert->Prepare();
  std::vector<host::TParam *> params;
  params.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) params.push_back(insert->GetParams()->GetItem(i));

  const bool logged = db.KnowsTransactions;
  const bool joined = db.TransactionLevel > 0;
  std::vector<int> rowids;  // only without a log: what to take back
  UnloadReader reader(f.get(), St.delimiter);
  Progress progress("load", size);
  RowText fields;
  long long rows = 0;
  db.StartTransaction();
  try {
    while (reader.next(fields)) {
      if (take_interrupt()) throw host::Exception("LOAD interrupted.");
      if (static_cast<int>(fields.size()) != count)
        throw host::Exception(
            "SQL -846: Number of values in load file is not equal to number of "
            "columns (" +
            std::to_string(fields.size()) + " values, " + std::to_string(count) + " columns).");
      for (int i = 0; i < count; ++i) bind(*params[i], bindings[i], fields[i]);
      insert->ExecSQL();
      if (!logged) rowids.push_back(insert->Rowid);
      ++rows;
      progress.update(reader.offset(), rows);
    }
    if (reader.failed()) throw host::Exception("Cannot read " + St.file + ": read error");
    db.Commit();
  } catch (const std::exception &e) {
    progress.finish();
    const std::string where = " [line " + std::to_string(reader.line()) + " of " + St.file + "]";
    std::string undone;
    if (logged) {
      db.Rollback();
      undone = joined ? " The open transaction was rolled back." : " Nothing was loaded.";
    } else {
      db.Rollback();  // only the component's count: no transaction reached the server
      for (std::size_t i = 0; i < rowids.size(); i += kDeleteChunk) {
        std::string list;
        for (std::size_t j = i; j < rowids.size() && j < i + kDeleteChunk; ++j)
          list += (j > i ? ", " : "") + std::to_string(rowids[j]);
        db.ExecSQL("delete from " + St.table + " where rowid in (" + list + ")");
      }
      undone = " The rows loaded before it were deleted again.";
    }
    throw host::Exception(std::string(e.what()) + where + undone);
  }
  progress.finish();
  note(rows_text(rows) + " loaded.");
}

}  // namespace zsql
