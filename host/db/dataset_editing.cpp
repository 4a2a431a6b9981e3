// TDataSet: editing, inserting, posting, cancelling and deleting records.
#include <algorithm>
#include <functional>

#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"
#include "host/rtl/scope_guard.h"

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
void TDataSet::TryDoing(const std::function<void()> &Operation, const TDataSetErrorEvent &OnError) {
  for (;;) {
    try {
      UpdateCursorPos();
      Operation();
      return;
    } catch (EDatabaseError &e) {
      TDataAction action = daFail;
      if (OnError) OnError(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort("Operation aborted");
    }
  }
}

void TDataSet::TryDoing(void (TDataSet::*Operation)(), const TDataSetErrorEvent &OnError) {
  TryDoing([this, Operation] { (this->*Operation)(); }, OnError);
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
  ScopeGuard cleanup([&] { FInitializingRecord = false; });
  InternalInsert();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

// Drops the new record of a failed insert: the cursor goes back through the
// new buffer's bookmark to the record it stood before (or to the end), the
// subclass undoes what it began when Started, and the window is refilled
// there.  Runs while an exception is on its way, so failures here are dropped.
void TDataSet::DiscardNewRecord(bool Started) {
  try {
    UpdateCursorPos();
    if (Started) InternalCancel();
  } catch (...) {
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing OnNewRecord leaves no half-made record behind.
    DiscardNewRecord(true);
    throw;
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

// Lays out the buffer of a new record and initialises it (InitRecord).
// Before the active record (AtEnd false): the new record takes the active
// record's place and the records from there on move one buffer down (the
// last one drops out when the window is full); the new buffer carries the
// bookmark of the record it stands before, so the subclass knows where the
// record goes.  After the last record (AtEnd true): the window is refilled
// from the end with the new record, flagged bfEOF, as its last buffer.
void TDataSet::PlaceNewRecord(bool AtEnd) {
  if (!AtEnd) {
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
    return;
  }
  ClearBuffers();
  TRecordBuffer buffer = FSlots.front().rec;
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  FEOF = true;
  try {
    GetPriorRecords();
  } catch (...) {
    DiscardNewRecord(false);
    throw;
  }
  FActiveRecord = FRecordCount - 1;
  FEOF = true;
}

void TDataSet::Insert() {
  BeginInsertAppend();
  PlaceNewRecord(false);
  try {
    InternalInsertInitializing();
  } catch (...) {
    DiscardNewRecord(false);
    throw;
  }
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  PlaceNewRecord(true);
  try {
    InternalInsertInitializing();
  } catch (...) {
    DiscardNewRecord(false);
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
  // Inside the retried operation, so that OnPostError hears of a missing
  // value too and may supply it before a retry.
  TryDoing(
      [this] {
        CheckRequiredFields();
        InternalPost();
      },
      OnPostError);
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

void TDataSet::InsertRecord(const std::vector<Variant> &Values) { AddRecord(Values, false); }

void TDataSet::AppendRecord(const std::vector<Variant> &Values) { AddRecord(Values, true); }

// A new record laid out as Insert or Append lays it out, given Values in
// insert state, and handed whole to InternalAddRecord instead of going
// through InternalInsert and InternalPost.  Events: BeforeInsert,
// BeforeScroll, OnNewRecord, AfterInsert, BeforePost, AfterPost, AfterScroll.
// On failure nothing of the new record stays: InternalCancel undoes what
// InternalAddRecord may have begun (and is not called when it never ran).
void TDataSet::AddRecord(const std::vector<Variant> &Values, bool AtEnd) {
  CheckActive();
  if (Values.size() > static_cast<std::size_t>(FFields->GetCount())) {
    DatabaseError(dbconsts::STooManyFields, this);
  }
  BeginInsertAppend();
  PlaceNewRecord(AtEnd);
  SetState(dsInsert);
  bool handed = false;
  try {
    DoOnNewRecord();
    FModified = false;
    DoAfterInsert();
    SetFields(Values);
    DoBeforePost();
    TryDoing(
        [this, AtEnd, &handed] {
          CheckRequiredFields();
          handed = true;
          InternalAddRecord(ActiveBuffer(), AtEnd);
        },
        OnPostError);
  } catch (...) {
    DiscardNewRecord(handed);
    throw;
  }
  CursorPosChanged();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
  DoAfterScroll();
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
