#ifndef ZERK2_HOST_DB_DATASET_H
#define ZERK2_HOST_DB_DATASET_H
// TDataSet: the framework's dataset, driving a subclass through the virtual
// record-buffer contract.
//
// The dataset keeps a window of record buffers (BufferCount of them plus one
// spare), filled by the subclass's GetRecord.  BufferCount follows the
// largest BufferCount of the data links attached through data sources, and
// is 1 when nothing is attached.  ActiveBuffer is the current record's
// buffer; the subclass's cursor may stand elsewhere, and UpdateCursorPos
// brings it back to the active record before anything that needs it.
//
// What a subclass provides (the record-buffer contract):
//   AllocRecordBuffer / FreeRecordBuffer   its own buffer layout;
//   InternalOpen / InternalClose / IsCursorOpen, InternalInitFieldDefs
//     (InternalOpen fills FieldDefs, creates default fields when
//     DefaultFields is set, calls BindFields(true) and sets BookmarkSize);
//   GetRecord(Buffer, gmNext|gmPrior|gmCurrent, DoCheck): moves its cursor
//     and fills Buffer; grBOF/grEOF at the ends, grError when there is no
//     current record (raising instead when DoCheck is true);
//   InternalFirst / InternalLast: cursor onto the crack before the first /
//     after the last record; InternalSetToRecord(Buffer),
//     InternalGotoBookmark(Bookmark): cursor onto a record;
//   Get/SetBookmarkData, Get/SetBookmarkFlag: the record info in a buffer;
//   InternalInitRecord(Buffer): an empty new record;
//   GetFieldData / SetFieldData: field values of the buffer that
//     GetActiveRecordBuffer names for the current state.  SetFieldData also
//     calls Field->Validate and, outside the temporary states,
//     DataEvent(deFieldChange, Field).  The framework has already checked
//     that the state allows the write and the field is not read-only; a
//     subclass that overrides them adds `using TDataSet::GetFieldData;` (and
//     SetFieldData) to keep the NativeFormat forms visible.  In dsCalcFields
//     and dsFilter the buffer is one the framework is filling, not the
//     active one: a read then must not move the cursor (UpdateCursorPos),
//     or the framework's next fetch starts from the wrong record;
//   for editing: GetCanModify, InternalEdit, InternalInsert (which may give
//     the new record its initial values through the fields), InternalPost,
//     InternalCancel, InternalDelete, InternalRefresh, and InternalAddRecord
//     (InsertRecord and AppendRecord call it instead of InternalInsert and
//     InternalPost).  Post checks required fields itself before
//     InternalPost, inside the retry loop that OnPostError steers.
// Calculated fields are kept by the framework itself, beside each record
// buffer, and computed whenever a buffer is filled or a data field changes.
// Locate and Lookup walk the records themselves in the spare buffer; a
// subclass with a faster way overrides them.
//
// Lifetime: a TComponent.  Default fields are owned by the dataset; the field
// definitions and the field list belong to it.  Because C++ cannot reach a
// subclass from the base destructor, a subclass's destructor must call
// Destroying() and Close() itself (the base then finds the dataset closed).
// Data sources attached to the dataset are detached when it goes.
// Threading: one thread at a time, the one that runs its components.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/db/db_types.h"
#include "host/db/field_defs.h"
#include "host/db/fields.h"
#include "host/rtl/component.h"
#include "host/rtl/exception.h"
#include "host/rtl/property.h"
#include "host/rtl/set.h"
#include "host/rtl/typinfo.h"
#include "host/rtl/variant.h"

namespace host {

class TDataSource;
class TField;
class TStream;

using TResyncModes = Set<TResyncMode>;
using TLocateOptions = Set<TLocateOption>;
ZERK2_SET_OPERATORS(TResyncMode)
ZERK2_SET_OPERATORS(TLocateOption)

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet *DataSet, EDatabaseError &E, TDataAction &Action)>;
// A field class: makes a new field of that class owned by Owner.
using TFieldClass = TField *(*)(TComponent *Owner);

class TDataSet : public TComponent {
  // Publishes nothing of its own; the datasets built on it publish Active
  // and their events (and derive their class description from this one).
  ZERK2_PUBLISHED(TDataSet)

 public:
  explicit TDataSet(TComponent *AOwner);
  ~TDataSet() override;

  // ---- opening and state
  void Open();
  void Close();
  bool GetActive() const noexcept { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool Value);
  TDataSetState GetState() const noexcept { return FState; }
  // Raise "Cannot perform this operation on a closed dataset" / "... on an open dataset".
  void CheckActive() const;
  void CheckInactive() const;

  // ---- navigation
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by Distance records; the result is how far it got.
  int MoveBy(int Distance);
  bool GetBof() const noexcept { return FBOF; }
  bool GetEof() const noexcept { return FEOF; }
  bool IsEmpty() const noexcept;
  // 1-based number of the active record, -1 when the dataset cannot tell.
  virtual int GetRecNo();
  virtual void SetRecNo(int Value);
  // -1 when the dataset cannot tell.
  virtual int GetRecordCount();
  // Found of the last search or record fetch (SetFound).
  bool GetFound() const noexcept { return FFound; }
  void Refresh();
  // Refills the buffer window around the cursor's record.  With rmExact
  // the cursor's record must exist ("Record not found" otherwise); without
  // it the nearest record is taken, and an empty result empties the window.
  // rmCenter puts the record in the middle of the window, otherwise it
  // keeps its place.
  virtual void Resync(TResyncModes Mode);

  // ---- bookmarks
  bool BookmarkAvailable() const;
  // nullptr when there is no current record; release with FreeBookmark.
  TBookmark GetBookmark();
  void GotoBookmark(TBookmark Bookmark);
  virtual void FreeBookmark(TBookmark Bookmark);
  virtual bool BookmarkValid(TBookmark Bookmark);
  // <0, 0, >0 as Bookmark1 stands before, on or after Bookmark2.
  virtual std::int32_t CompareBookmarks(TBookmark Bookmark1, TBookmark Bookmark2);
  TBookmarkStr GetBookmarkStr();
  void SetBookmarkStr(const TBookmarkStr &Value);
  int GetBookmarkSize() const noexcept { return FBookmarkSize; }
  void SetBookmarkSize(int Value) noexcept { FBookmarkSize = Value; }

  // ---- editing
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Insert (before the active record) or append a record holding Values
  // (the first fields in order) and post it in one step: the record is laid
  // out as Insert or Append lays it out and handed, values in place and in
  // insert state, to InternalAddRecord; InternalInsert and InternalPost are
  // not called.  The new record is current afterwards.
  void InsertRecord(const std::vector<Variant> &Values);
  void AppendRecord(const std::vector<Variant> &Values);
  // Assigns Values to the first fields in order (Null leaves a field Null).
  void SetFields(const std::vector<Variant> &Values);
  void ClearFields();
  // Posts a pending edit or insert (or cancels it when nothing changed).
  void CheckBrowseMode();
  // Lets data-aware controls write their pending values (deUpdateRecord).
  void UpdateRecord();
  virtual bool GetCanModify();
  bool GetModified() const noexcept { return FModified; }
  void SetModified(bool Value) noexcept { FModified = Value; }
  virtual TUpdateStatus UpdateStatus();

  // ---- fields
  TFields *GetFields() const noexcept { return FFields.get(); }
  TFieldDefs *GetFieldDefs() const noexcept { return FFieldDefs.get(); }
  int GetFieldCount() const noexcept { return FFields->GetCount(); }
  TField *FieldByName(const std::string &FieldName) const;  // "Field 'X' not found"
  TField *FindField(const std::string &FieldName) const;
  TField *FieldByNumber(int FieldNo) const;
  // The fields named in FieldNames (separated by semicolons), in that order.
  void GetFieldList(std::vector<TField *> &List, const std::string &FieldNames) const;
  void GetFieldNames(std::vector<std::string> &List) const;
  // One field's Value, or a variant array of the values of several fields.
  Variant GetFieldValue(const std::string &FieldNames) const;
  void SetFieldValue(const std::string &FieldNames, const Variant &Value);
  bool GetDefaultFields() const noexcept { return FDefaultFields; }

  // Locate: walks the records from the first for one whose KeyFields equal
  // KeyValues (a variant array for several fields) and makes it current;
  // when none matches the dataset stays where it was.  loCaseInsensitive
  // and loPartialKey apply to text values.
  virtual bool Locate(const std::string &KeyFields, const Variant &KeyValues,
                      TLocateOptions Options);
  // The ResultFields values of the first record whose KeyFields equal
  // KeyValues, or Null; does not move the dataset.
  virtual Variant Lookup(const std::string &KeyFields, const Variant &KeyValues,
                         const std::string &ResultFields);

  // ---- data-aware controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const noexcept { return FDisableCount != 0; }
  bool IsLinkedTo(const TDataSource *DataSource) const;

  // ---- record buffers (for subclasses, fields and data links)
  TRecordBuffer ActiveBuffer() const noexcept;
  // The spare buffer beyond the window, for work that must not disturb it.
  TRecordBuffer TempBuffer() const noexcept;
  int GetBufferCount() const noexcept { return FBufferCount; }
  // Buffers holding records now (at most BufferCount).
  int GetBufferedRecordCount() const noexcept { return FRecordCount; }
  int GetActiveRecordIndex() const noexcept { return FActiveRecord; }
  // The buffer the cursor stands on, or -1 when that is unknown.
  int GetCurrentRecordIndex() const noexcept { return FCurrentRecord; }
  TRecordBuffer GetBuffer(int Index) const;
  // The record buffer that field reads and writes address in the current
  // state: the active buffer (nullptr in browse state on an empty dataset),
  // the buffer being calculated in dsCalcFields, the record being tested in
  // dsFilter.  Subclasses map dsOldValue and dsCurValue to their own storage.
  TRecordBuffer GetActiveRecordBuffer() const noexcept;

  // ---- field values (the field classes call these)
  // The field's value in the buffer of the current state; false when Null.
  // Buffer may be nullptr to ask only whether the value is Null.
  virtual bool GetFieldData(TField *Field, void *Buffer);
  // NativeFormat false: date and time values come as TDateTime (DataConvert).
  bool GetFieldData(TField *Field, void *Buffer, bool NativeFormat);
  // Buffer nullptr stores Null.
  virtual void SetFieldData(TField *Field, void *Buffer);
  void SetFieldData(TField *Field, void *Buffer, bool NativeFormat);
  // Converts date and time values between TDateTime and the record's
  // native forms: ftDate a 32-bit day number (TTimeStamp.Date), ftTime 32-bit
  // milliseconds of the day, ftDateTime the 8-byte TDateTime itself.
  virtual void DataConvert(TField *Field, const void *Source, void *Dest, bool ToNative);
  // A stream over a blob field's value in the current record, owned by the
  // caller; nullptr when the dataset has none.
  virtual TStream *CreateBlobStream(TField *Field, TBlobStreamMode Mode);
  virtual bool GetCurrentRecord(TRecordBuffer Buffer);
  // The value of Field as the given temporary state reads it (OldValue, NewValue, CurValue).
  Variant GetStateFieldValue(TDataSetState State, TField *Field);
  void SetStateFieldValue(TDataSetState State, TField *Field, const Variant &Value);

  // Sends Event to the data sources (and so to their links); the base also
  // keeps calculated fields and the modified flag up to date.
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);

  // ---- properties
  // (Read through const helpers, since the virtual getters may fetch.)
  int PropRecNo() const { return const_cast<TDataSet *>(this)->GetRecNo(); }
  int PropRecordCount() const { return const_cast<TDataSet *>(this)->GetRecordCount(); }
  bool PropCanModify() const { return const_cast<TDataSet *>(this)->GetCanModify(); }
  TBookmarkStr PropBookmark() const { return const_cast<TDataSet *>(this)->GetBookmarkStr(); }
  Property<&TDataSet::GetActive, &TDataSet::SetActive> Active{this};
  ReadOnlyProperty<&TDataSet::GetState> State{this};
  ReadOnlyProperty<&TDataSet::GetBof> Bof{this};
  ReadOnlyProperty<&TDataSet::GetBof> BOF{this};
  // (The end-of-data flag cannot be spelled EOF in C++: that is a macro of <cstdio>.)
  ReadOnlyProperty<&TDataSet::GetEof> Eof{this};
  Property<&TDataSet::PropRecNo, &TDataSet::SetRecNo> RecNo{this};
  ReadOnlyProperty<&TDataSet::PropRecordCount> RecordCount{this};
  ReadOnlyProperty<&TDataSet::GetFound> Found{this};
  ReadOnlyProperty<&TDataSet::GetModified> Modified{this};
  ReadOnlyProperty<&TDataSet::PropCanModify> CanModify{this};
  Property<&TDataSet::PropBookmark, &TDataSet::SetBookmarkStr> Bookmark{this};
  Property<&TDataSet::GetBookmarkSize, &TDataSet::SetBookmarkSize> BookmarkSize{this};
  ReadOnlyProperty<&TDataSet::GetFields> Fields{this};
  ReadOnlyProperty<&TDataSet::GetFieldDefs> FieldDefs{this};
  ReadOnlyProperty<&TDataSet::GetFieldCount> FieldCount{this};
  ReadOnlyProperty<&TDataSet::GetBufferCount> BufferCount{this};
  ReadOnlyProperty<&TDataSet::GetDefaultFields> DefaultFields{this};
  bool AutoCalcFields = true;

  // ---- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

 protected:
  // ---- the record-buffer contract
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer &Buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  // Bytes of a record (widened from the classic 16 bits so wide rows fit).
  virtual std::uint32_t GetRecordSize();
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalGotoBookmark(TBookmark Bookmark) = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) = 0;
  virtual void GetBookmarkData(TRecordBuffer Buffer, void *Data) = 0;
  virtual void SetBookmarkData(TRecordBuffer Buffer, void *Data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost() {}
  virtual void InternalCancel() {}
  virtual void InternalDelete() {}
  // Stores the new record InsertRecord or AppendRecord made: Buffer is the
  // active buffer, the state dsInsert, the values already in the buffer, and
  // the buffer's bookmark data or flag tells where the record goes, as for
  // InternalInsert.  The base hands it to InternalPost, which suits a
  // dataset whose InternalPost stores a new record on its own.
  virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append);
  virtual void InternalRefresh() {}
  virtual void InternalHandleException() {}

  // ---- helpers for subclasses
  void SetState(TDataSetState Value);
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);
  void SetFound(bool Value) noexcept { FFound = Value; }
  void ClearBuffers() noexcept;
  void CursorPosChanged() noexcept { FCurrentRecord = -1; }
  void UpdateCursorPos();
  void SetCurrentRecord(int Index);
  virtual void InitRecord(TRecordBuffer Buffer);
  virtual void FreeFieldBuffers() {}
  void CalculateFields(TRecordBuffer Buffer);
  void GetCalcFields(TRecordBuffer Buffer);
  virtual void ClearCalcFields(TRecordBuffer Buffer);
  virtual void CreateFields();
  virtual void DestroyFields();
  virtual void BindFields(bool Binding);
  // FieldDefs from InternalInitFieldDefs, marking them updated.
  void InitFieldDefs();
  virtual TFieldClass GetFieldClass(TFieldType FieldType) const;
  void SetDefaultFields(bool Value) noexcept { FDefaultFields = Value; }
  void Loaded() override;

  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TField;
  friend class TFieldDefs;
  friend class TFieldDef;

  // One place in the buffer window: the subclass's record buffer and the
  // framework's calculated-field values for that record.
  struct Slot {
    TRecordBuffer rec = nullptr;
    std::vector<char> calc;
  };

  void OpenCursor();
  void CloseCursor() noexcept;
  void RecalcBufListSize();
  void SetBufListSize(int Value);
  void FreeAllBuffers() noexcept;
  bool FillBuffer(Slot &slot, TGetMode Mode, bool DoCheck);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void ActivateBuffers() noexcept;
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckCanModify();
  void CheckRequiredFields();
  // Raises unless Field may be written in the current state.
  void CheckFieldWrite(const TField *Field) const;
  void InternalInsertInitializing();
  void PlaceNewRecord(bool AtEnd);
  void DiscardNewRecord(bool Started);
  void AddRecord(const std::vector<Variant> &Values, bool AtEnd);
  void TryDoing(const std::function<void()> &Operation, const TDataSetErrorEvent &OnError);
  void TryDoing(void (TDataSet::*Operation)(), const TDataSetErrorEvent &OnError);
  bool LocateRecord(const std::vector<TField *> &KeyFields, const Variant &KeyValues,
                    TLocateOptions Options);
  void RegisterDataSource(TDataSource *DataSource);
  void UnRegisterDataSource(TDataSource *DataSource) noexcept;
  void AddField(TField *Field);
  void RemoveField(TField *Field) noexcept;
  std::vector<char> *CalcStorage(TRecordBuffer Buffer) noexcept;
  bool GetCalcFieldData(TField *Field, void *Buffer);
  void SetCalcFieldData(TField *Field, const void *Buffer);
  void NotifySources(TDataEvent Event, std::intptr_t Info);

  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFields> FFields;
  std::vector<TDataSource *> FDataSources;  // not owned
  std::vector<Slot> FSlots;                 // BufferCount + 1 when open; the last is the spare
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  int FScrollShift = 0;  // buffer moves since the start of a scroll, for the links
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;
  int FDisableCount = 0;
  TDataSetState FState = dsInactive;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  bool FBOF = true;
  bool FEOF = true;
  bool FFound = false;
  bool FModified = false;
  bool FDefaultFields = false;
  bool FStreamedActive = false;
  bool FInternalOpenComplete = false;
  bool FInitializingRecord = false;  // inside InternalInsert
};

}  // namespace host

#endif  // ZERK2_HOST_DB_DATASET_H
