// TDataSet: editing, inserting, posting, cancelling and deleting records.
#include <algorithm>

#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"

namespace host {

namespace {

bool InEditModes(TDataSetState state) { return state == dsEdit || state == dsInsert; }

}  // namespace

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(dbconsts::SDataSetReadOnly, this);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (InEditModes(FState)) {
    UpdateRecord();
    if (FModified) {
      Post();
    } else {
      Cancel();
    }
  } else if (FState == dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  if (!InEditModes(FState) && FState != dsSetKey) DatabaseError(dbconsts::SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

// Runs an edit operation after putting the cursor on the active record; an
// EDatabaseError goes to the error event, which may ask to retry or abort.
void TDataSet::TryDoing(void (TDataSet::*Operation)(), const TDataSetErrorEvent &OnError) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*Operation)();
      return;
    } catch (EDatabaseError &e) {
      TDataAction action = daFail;
      if (OnError) OnError(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort("Operation aborted");
    }
  }
}

void TDataSet::Edit() {
  if (InEditModes(FState)) return;
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  TryDoing(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

// InternalInsert may give the new record its initial values through the
// fields (serial columns 0, the rest Null) although the state is not yet
// dsInsert.
void TDataSet::InternalInsertInitializing() {
  FInitializingRecord = true;
  try {
    InternalInsert();
  } catch (...) {
    FInitializingRecord = false;
    throw;
  }
  FInitializingRecord = false;
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing OnNewRecord leaves no half-made record behind.
    UpdateCursorPos();
    try {
      InternalCancel();
    } catch (...) {
    }
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

// The new record takes the active record's place; the records from there
// on move one buffer down (the last one drops out when the window is full).
// The new buffer carries the bookmark of the record it stands before, so the
// subclass knows where the record goes.
void TDataSet::Insert() {
  BeginInsertAppend();
  const TBookmarkStr before = GetBookmarkStr();
  const auto active = FSlots.begin() + FActiveRecord;
  std::rotate(active, FSlots.end() - 1, FSlots.end());
  CursorPosChanged();
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (FRecordCount == 0 || before.empty()) {
    SetBookmarkFlag(buffer, FRecordCount == 0 ? bfBOF : bfEOF);
  } else {
    TBookmarkStr copy = before;
    SetBookmarkData(buffer, copy.data());
  }
  if (FRecordCount < FBufferCount) ++FRecordCount;
  try {
    InternalInsertInitializing();
  } catch (...) {
    Resync({});
    throw;
  }
  EndInsertAppend();
}

// The new record goes after the last one: the window is refilled from the
// end with the new record as its last buffer.
void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FSlots.front().rec;
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  FEOF = true;
  try {
    GetPriorRecords();
    FActiveRecord = FRecordCount - 1;
    InternalInsertInitializing();
  } catch (...) {
    Resync({});
    throw;
  }
  FEOF = true;
  EndInsertAppend();
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < FFields->GetCount(); ++i) {
    TField *field = FFields->GetField(i);
    if (field->Required && !field->ReadOnly && field->GetFieldKind() == fkData &&
        field->GetDataType() != ftAutoInc && field->GetIsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(dbconsts::SFieldRequired, field->GetDisplayName(), this);
    }
  }
}

void TDataSet::Post() {
  UpdateRecord();
  if (!InEditModes(FState)) {
    // dsSetKey has nothing of its own to post here.
    return;
  }
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckRequiredFields();
  TryDoing(&TDataSet::InternalPost, OnPostError);
  CursorPosChanged();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (!InEditModes(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(dbconsts::SDataSetEmpty, this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  TryDoing(&TDataSet::InternalDelete, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::SetFields(const std::vector<Variant> &Values) {
  if (Values.size() > static_cast<std::size_t>(FFields->GetCount())) {
    DatabaseError(dbconsts::STooManyFields, this);
  }
  for (std::size_t i = 0; i < Values.size(); ++i) {
    FFields->GetField(static_cast<int>(i))->AssignValue(Values[i]);
  }
}

void TDataSet::InsertRecord(const std::vector<Variant> &Values) {
  Insert();
  try {
    SetFields(Values);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TDataSet::AppendRecord(const std::vector<Variant> &Values) {
  Append();
  try {
    SetFields(Values);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TDataSet::ClearFields() {
  if (!InEditModes(FState)) DatabaseError(dbconsts::SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  FreeFieldBuffers();
  // The record info (bookmark, flag) stays: only the values go.
  for (int i = 0; i < FFields->GetCount(); ++i) {
    TField *field = FFields->GetField(i);
    if (field->GetFieldKind() == fkData && !field->ReadOnly) {
      SetFieldData(field, nullptr);
    }
  }
  GetCalcFields(ActiveBuffer());
  DataEvent(deRecordChange, 0);
}

}  // namespace host
