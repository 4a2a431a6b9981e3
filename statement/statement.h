// statement.h: TIfxStatement, one SQL statement prepared on a TIDatabase.
//
// It holds the SQL text and its parameters, turns :name markers into
// positional markers, prepares and describes the text through the client
// library, binds parameter values into an input descriptor area, executes,
// and keeps the status figures that the last operation left.  TIfxCursor
// derives from it for statements that return rows.  The value conversions
// between row buffers and fields or parameters (GetData, SetData,
// SetFieldData, SetParamData) live here as well, in value_conversion.cpp.
//
// Status: every client-library call is followed by the database's DBCheck
// with a label naming the operation and the statement text; a failure raises
// EIfxException, or the database's OnError handler decides whether the
// operation goes on.  After each operation the statement calls
// SetConnect(true) on its database.
//
// Lifetime: not a component; whoever creates it deletes it.  It owns its
// parameters, its input descriptor area and the output descriptor that
// describe returned (given back to the runtime when replaced or at
// destruction).  Destruction also frees the prepared statement while the
// database is open.  The database is referenced, never owned, and must outlive
// the statement or be destroying itself.
// Threading: one thread at a time, on the thread that uses its database.
//
// Construction: the constructor runs this class's Init; a derived class
// (the cursor) runs its own Init from its constructor.
#ifndef ZERK2_STATEMENT_STATEMENT_H
#define ZERK2_STATEMENT_STATEMENT_H

#include <cstdint>
#include <memory>
#include <string>

#include "client/ifxApi.h"
#include "host/db/db_types.h"
#include "host/db/field_type.h"
#include "host/rtl/object.h"

namespace host {
class TComponent;
class TField;
class TParams;
class Variant;
}  // namespace host

namespace zerk2 {

class TIDatabase;
class TIfxBlobStream;

class TIfxStatement : public host::TObject {
 public:
  // The owner gives the parameters their owner; a TIDatabase owner is also
  // the statement's database.
  explicit TIfxStatement(host::TComponent *AOwner);
  ~TIfxStatement() override;

  // Initial state: unprepared, no descriptors, statement type -1, status
  // figures 0, empty texts.
  virtual void Init();
  // Builds the statement text from the SQL text; with ParamCheck, :name
  // markers become ? and the parameters are created afresh, one per marker.
  virtual void Parse();
  // Prepares when not prepared or the SQL changed; true when nothing had to
  // be done.
  virtual bool CheckPrepareStatus();
  virtual void Prepare();
  // Frees the prepared statement and the input descriptor.
  virtual void UnPrepare();

  bool GetPrepared() const { return FStatementHandle != nullptr; }

  // Executes once.  With PrepareFirst the statement is prepared when needed
  // and its parameters are bound first; a statement that returns rows is then
  // refused ("TIfxStatement.Execute: Invalid StatementType").  Without it the
  // caller has prepared the statement and filled the input descriptor.
  void Execute(bool PrepareFirst);

  // A new input descriptor of Count entries (InitSqlVar'd); the previous one,
  // if any, is released first.
  void AllocateInDescriptorArea(int Count);
  // Releases a descriptor area that the package allocated, entries and all.
  static void FreeDescriptorArea(ifx_sqlda_t *&Sqlda);
  void FreeInDescriptorArea();
  // Binds every parameter into a new input descriptor.  A value that cannot
  // be converted raises; the descriptor is then released.
  void RefreshParams();
  // Copies the values of Value's parameters into this statement's, by name.
  void SetParamsList(host::TParams *Value);
  void SetSqlcaProperties();
  void InitSqlcaProperties();
  // The rowid a row buffer holds in its first entry named "rowid", else 0.
  int GetRowId(const ifx_sqlvar_t *Buffer) const;
  // Makes sure the database is open; false without a database or when it
  // cannot be opened.
  bool SetConnection();
  void SetDatabase(TIDatabase *Value) { FDatabase = Value; }
  TIDatabase *GetDatabase() const { return FDatabase; }

  // ---- Value conversion ----------------------------------------------
  // Reads the field's column of Buffer into Data (the field's data buffer);
  // false for NULL or a column without value.  Data may be null to ask only
  // whether the value is NULL.
  bool GetData(host::TField *Field, const ifx_sqlvar_t *Buffer, void *Data);
  // Writes Value, typed by DataType, into entry Index - 1 of Entries,
  // replacing its type, length and value buffer.
  void SetData(host::TFieldType DataType, const host::Variant &Value, int Index,
               ifx_sqlvar_t *Entries);
  // Writes the field's data buffer Data (null for NULL) into its entry.
  void SetFieldData(host::TField *Field, ifx_sqlvar_t *Buffer, const void *Data);
  // Writes parameter Index (from 1) into entry Index - 1 of the input
  // descriptor, which must exist.
  void SetParamData(host::TParams *Params, int Index);

  // ---- Blob streams (blob_stream.cpp; include statement/blob_stream.h) --
  // A stream over the field's entry of Buffer: a blob field's entry becomes
  // BYTE, a memo field's TEXT ("Illegal Blob-Fieldtype" for any other field
  // type; "Illegal BlobStream Mode" for a mode past bmReadWrite).  Null when
  // the stream itself cannot be built; the caller then reports
  // kMsgNoBlobStream rather than reading nothing.
  std::unique_ptr<TIfxBlobStream> CreateBlobStream(ifx_sqlvar_t *Buffer, host::TField *Field,
                                                   host::TBlobStreamMode Mode);

  // ---- What owners read and set ----------------------------------------
  const std::string &GetSQL() const { return FSQL; }
  void SetSQL(const std::string &Value) { FSQL = Value; }
  bool GetSQLChanged() const { return FSQLChanged; }
  void SetSQLChanged(bool Value) { FSQLChanged = Value; }
  bool GetParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  host::TParams *GetParams() const { return FParams.get(); }
  const std::string &GetStatementText() const { return FStatementText; }
  const std::string &GetStatementName() const { return FStatementName; }
  ifx_cursor_t *GetStatementHandle() const { return FStatementHandle; }
  int GetStatementType() const { return FStatementType; }
  int GetRowsAffected() const { return FRowsAffected; }
  int GetSerial() const { return FSerial; }
  int GetRowid() const { return FRowid; }
  int GetEstimatedRows() const { return FEstimatedRows; }
  int GetEstimatedCost() const { return FEstimatedCost; }
  ifx_sqlda_t *GetOutSqlda() const { return FOutSqlda; }
  // The input descriptor; a dataset binds a row buffer into it directly and
  // executes without PrepareFirst.
  ifx_sqlda_t *&InSqlda() { return FInSqlda; }
  ifx_sqlda_t *GetInSqlda() const { return FInSqlda; }

 protected:
  // Forms "P" and eight hexadecimal digits from the statement's process-wide
  // id; cursors use their own letter.
  std::string FormObjectName(const char *Prefix) const;
  // Gives the output descriptor back to the runtime.
  void FreeOutSqlda() noexcept;

  TIDatabase *FDatabase = nullptr;
  std::string FSQL;
  std::string FStatementText;
  bool FSQLChanged = false;
  std::unique_ptr<host::TParams> FParams;
  bool FParamCheck = true;
  std::int32_t FStatementType = -1;
  std::int32_t FRowsAffected = 0;
  std::int32_t FSerial = 0;
  std::int32_t FRowid = 0;
  std::int32_t FEstimatedRows = 0;
  std::int32_t FEstimatedCost = 0;
  std::string FStatementName;
  ifx_cursor_t *FStatementHandle = nullptr;
  ifx_sqlda_t *FOutSqlda = nullptr;
  ifx_sqlda_t *FInSqlda = nullptr;

 private:
  // Unique among live statements and cursors, stable for this object's life.
  const std::uint32_t FObjectId;
};

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_STATEMENT_H
