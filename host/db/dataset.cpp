// TDataSet: construction, opening and closing, states, the buffer window
// and the notifications to data sources.
#include "host/db/dataset.h"

#include <algorithm>
#include <cstdlib>

#include "host/db/data_link.h"
#include "host/db/data_source.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"

namespace host {

TDataSet::TDataSet(TComponent *AOwner)
    : TComponent(AOwner),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FFields(std::make_unique<TFields>(this)) {}

const TClassInfo &TDataSet::StaticClassInfo() {
  static const TClassInfo info = ClassBuilder<TDataSet>("TDataSet", &TComponent::StaticClassInfo());
  return info;
}

TDataSet::~TDataSet() {
  Destroying();
  // A subclass closes in its own destructor (see the class comment); what is
  // left here is only the framework's own bookkeeping.
  // Detach the data sources directly: the subclass is gone, so nothing here
  // may reach the record-buffer contract.
  const std::vector<TDataSource *> sources = FDataSources;
  FDataSources.clear();
  for (TDataSource *source : sources) {
    source->FDataSet = nullptr;
    source->UpdateState();
  }
  for (int i = FFields->GetCount() - 1; i >= 0; --i) {
    TField *field = FFields->GetField(i);
    field->FDataSet = nullptr;
    field->FFieldDef = nullptr;
  }
  FFields->Clear();
}

void TDataSet::CheckActive() const {
  if (!GetActive()) DatabaseError(dbconsts::SDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
  if (GetActive()) DatabaseError(dbconsts::SDataSetOpen, this);
}

void TDataSet::Open() { SetActive(true); }
void TDataSet::Close() { SetActive(false); }

void TDataSet::SetActive(bool Value) {
  if (Value && FState == dsInactive) {
    if (GetComponentState().contains(csLoading)) {
      FStreamedActive = true;
      return;
    }
    DoBeforeOpen();
    try {
      OpenCursor();
    } catch (...) {
      SetState(dsInactive);
      CloseCursor();
      throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
    FModified = false;
  } else if (!Value && FState != dsInactive) {
    const bool destroying = GetComponentState().contains(csDestroying);
    if (!destroying) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
    FModified = false;
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    try {
      SetActive(true);
    } catch (...) {
      if (!GetComponentState().contains(csDesigning)) throw;
      InternalHandleException();
    }
  }
}

void TDataSet::OpenCursor() {
  FInternalOpenComplete = false;
  FDefaultFields = FFields->GetCount() == 0;
  InternalOpen();
  FInternalOpenComplete = true;
  // Fields created after BindFields by a subclass still need their offsets.
  BindFields(true);
  FRecordCount = 0;
  ClearBuffers();
  RecalcBufListSize();
  FBOF = true;
  FEOF = FRecordCount == 0;
}

// Everything here runs on a dataset that may be only half open (an open that
// failed); a failure of the subclass's InternalClose must not hide the
// exception that brought us here, so it is dropped.
void TDataSet::CloseCursor() noexcept {
  FreeFieldBuffers();
  ClearBuffers();
  FreeAllBuffers();
  try {
    InternalClose();
  } catch (...) {
  }
  FInternalOpenComplete = false;
  FCalcBuffer = nullptr;
  FFilterBuffer = nullptr;
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  const TDataSetState old = FState;
  FState = Value;
  ++FDisableCount;
  return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  if (FDisableCount > 0) --FDisableCount;
}

bool TDataSet::IsEmpty() const noexcept { return FBOF && FEOF && FState != dsInsert; }

int TDataSet::GetRecNo() { return -1; }
void TDataSet::SetRecNo(int) {}
int TDataSet::GetRecordCount() { return -1; }
bool TDataSet::GetCanModify() { return true; }
std::uint32_t TDataSet::GetRecordSize() { return 0; }
TUpdateStatus TDataSet::UpdateStatus() { return usUnmodified; }
void TDataSet::InternalAddRecord(TRecordBuffer, bool) { InternalPost(); }

// ---- the buffer window

TRecordBuffer TDataSet::ActiveBuffer() const noexcept {
  if (FSlots.empty()) return nullptr;
  return FSlots[static_cast<std::size_t>(FActiveRecord)].rec;
}

TRecordBuffer TDataSet::TempBuffer() const noexcept {
  if (FSlots.empty()) return nullptr;
  return FSlots.back().rec;
}

TRecordBuffer TDataSet::GetBuffer(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FSlots.size())) return nullptr;
  return FSlots[static_cast<std::size_t>(Index)].rec;
}

TRecordBuffer TDataSet::GetActiveRecordBuffer() const noexcept {
  switch (FState) {
    case dsBrowse:
      return IsEmpty() && !FInitializingRecord ? nullptr : ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
      return FCalcBuffer != nullptr ? FCalcBuffer : ActiveBuffer();
    case dsFilter:
      return FFilterBuffer != nullptr ? FFilterBuffer : ActiveBuffer();
    case dsInactive:
    case dsOpening:
      return nullptr;
    default:
      return ActiveBuffer();
  }
}

void TDataSet::ClearBuffers() noexcept {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() noexcept {
  FBOF = false;
  FEOF = false;
  FActiveRecord = 0;
}

void TDataSet::FreeAllBuffers() noexcept {
  for (Slot &slot : FSlots) {
    if (slot.rec != nullptr) {
      try {
        FreeRecordBuffer(slot.rec);
      } catch (...) {
      }
    }
  }
  FSlots.clear();
  FBufferCount = 0;
}

// Resizes the window to Value buffers plus the spare.  When shrinking, the
// window keeps the active record: records before it drop out first.
void TDataSet::SetBufListSize(int Value) {
  if (Value == FBufferCount && !FSlots.empty()) return;
  if (Value > FBufferCount || FSlots.empty()) {
    const std::size_t wanted = static_cast<std::size_t>(Value) + 1;
    while (FSlots.size() < wanted) {
      Slot slot;
      slot.rec = AllocRecordBuffer();
      slot.calc.assign(static_cast<std::size_t>(FCalcFieldsSize), 0);
      FSlots.push_back(std::move(slot));
    }
  } else {
    if (FActiveRecord > Value - 1) {
      const int drop = FActiveRecord - (Value - 1);
      std::rotate(FSlots.begin(), FSlots.begin() + drop, FSlots.begin() + FRecordCount);
      FRecordCount -= drop;
      FActiveRecord = Value - 1;
      CursorPosChanged();
    }
    while (static_cast<int>(FSlots.size()) > Value + 1) {
      // The spare stays last: free the slot just before it.
      auto victim = FSlots.end() - 2;
      FreeRecordBuffer(victim->rec);
      FSlots.erase(victim);
    }
  }
  FBufferCount = Value;
  if (FRecordCount > FBufferCount) FRecordCount = FBufferCount;
}

void TDataSet::RecalcBufListSize() {
  if (!IsCursorOpen()) return;
  int wanted = 1;
  for (TDataSource *source : FDataSources) {
    for (TDataLink *link : source->FDataLinks) wanted = std::max(wanted, link->GetBufferCount());
  }
  if (wanted == FBufferCount && !FSlots.empty()) return;
  SetBufListSize(wanted);
  GetNextRecords();
  if (FRecordCount < FBufferCount) {
    GetPriorRecords();
    CursorPosChanged();
  }
  for (TDataSource *source : FDataSources) {
    for (TDataLink *link : source->FDataLinks) link->ClampRange();
  }
}

void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer buffer = FSlots[static_cast<std::size_t>(Index)].rec;
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

// Reads a record into a slot and computes its calculated fields.
bool TDataSet::FillBuffer(Slot &slot, TGetMode Mode, bool DoCheck) {
  if (GetRecord(slot.rec, Mode, DoCheck) != grOK) return false;
  GetCalcFields(slot.rec);
  return true;
}

// The next record goes behind the last filled buffer; when the window is
// full, the first buffer drops out and everything moves down by one.
bool TDataSet::GetNextRecord() {
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  if (!FillBuffer(FSlots.back(), gmNext, true)) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) ActivateBuffers();
  if (FRecordCount == FBufferCount) {
    // [r0 .. rN-1, new] becomes [r1 .. rN-1, new, r0]: r0 is the new spare.
    std::rotate(FSlots.begin(), FSlots.begin() + 1, FSlots.end());
    if (FActiveRecord > 0) --FActiveRecord;
    --FScrollShift;
  } else {
    std::swap(FSlots[static_cast<std::size_t>(FRecordCount)], FSlots.back());
    ++FRecordCount;
  }
  FCurrentRecord = FRecordCount - 1;
  return true;
}

// The prior record goes in front of the first buffer; everything moves up by
// one, and when the window is full its last record drops out.
bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (!FillBuffer(FSlots.back(), gmPrior, true)) {
    CursorPosChanged();
    return false;
  }
  // [r0 .., x, new] becomes [new, r0 .., x]: x, an unused buffer or the
  // window's last record when it is full, is the new spare.
  std::rotate(FSlots.begin(), FSlots.end() - 1, FSlots.end());
  if (FRecordCount == 0) {
    ActivateBuffers();
    FRecordCount = 1;
  } else {
    if (FRecordCount < FBufferCount) ++FRecordCount;
    if (FActiveRecord < FRecordCount - 1) ++FActiveRecord;
    ++FScrollShift;
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++count;
  return count;
}

// ---- controls and events

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    if (FState != FDisableState) DataEvent(deUpdateState, 0);
    if (FState != dsInactive && FDisableState != dsInactive) DataEvent(FEnableEvent, 0);
  }
}

bool TDataSet::IsLinkedTo(const TDataSource *DataSource) const {
  return std::find(FDataSources.begin(), FDataSources.end(), DataSource) != FDataSources.end();
}

void TDataSet::RegisterDataSource(TDataSource *DataSource) {
  FDataSources.push_back(DataSource);
  RecalcBufListSize();
}

void TDataSet::UnRegisterDataSource(TDataSource *DataSource) noexcept {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), DataSource),
                     FDataSources.end());
}

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
  switch (Event) {
    case deFieldChange: {
      auto *field = reinterpret_cast<TField *>(Info);
      if (field->GetFieldKind() == fkData || field->GetFieldKind() == fkInternalCalc) {
        FModified = true;
      }
      if (FState != dsSetKey) {
        if (field->GetFieldKind() == fkData && AutoCalcFields && FCalcFieldsSize != 0) {
          CalculateFields(ActiveBuffer());
        }
        field->Change();
      }
      break;
    }
    default:
      break;
  }
  if (ControlsDisabled()) {
    // Remember the strongest event to send when controls are enabled again.
    if (Event == deLayoutChange || (Event == deUpdateState && FState == dsInactive)) {
      FEnableEvent = deLayoutChange;
    }
    return;
  }
  NotifySources(Event, Info);
}

void TDataSet::NotifySources(TDataEvent Event, std::intptr_t Info) {
  // A handler may attach or detach sources: walk a copy.
  const std::vector<TDataSource *> sources = FDataSources;
  for (TDataSource *source : sources) {
    if (IsLinkedTo(source)) source->DataEvent(Event, Info);
  }
}

// ---- events

#define ZERK2_DATASET_EVENT(Method, Event) \
  void TDataSet::Method() {                \
    if (Event) Event(this);                \
  }
ZERK2_DATASET_EVENT(DoBeforeOpen, BeforeOpen)
ZERK2_DATASET_EVENT(DoAfterOpen, AfterOpen)
ZERK2_DATASET_EVENT(DoBeforeClose, BeforeClose)
ZERK2_DATASET_EVENT(DoAfterClose, AfterClose)
ZERK2_DATASET_EVENT(DoBeforeInsert, BeforeInsert)
ZERK2_DATASET_EVENT(DoAfterInsert, AfterInsert)
ZERK2_DATASET_EVENT(DoBeforeEdit, BeforeEdit)
ZERK2_DATASET_EVENT(DoAfterEdit, AfterEdit)
ZERK2_DATASET_EVENT(DoBeforePost, BeforePost)
ZERK2_DATASET_EVENT(DoAfterPost, AfterPost)
ZERK2_DATASET_EVENT(DoBeforeCancel, BeforeCancel)
ZERK2_DATASET_EVENT(DoAfterCancel, AfterCancel)
ZERK2_DATASET_EVENT(DoBeforeDelete, BeforeDelete)
ZERK2_DATASET_EVENT(DoAfterDelete, AfterDelete)
ZERK2_DATASET_EVENT(DoBeforeScroll, BeforeScroll)
ZERK2_DATASET_EVENT(DoAfterScroll, AfterScroll)
ZERK2_DATASET_EVENT(DoBeforeRefresh, BeforeRefresh)
ZERK2_DATASET_EVENT(DoAfterRefresh, AfterRefresh)
ZERK2_DATASET_EVENT(DoOnCalcFields, OnCalcFields)
ZERK2_DATASET_EVENT(DoOnNewRecord, OnNewRecord)
#undef ZERK2_DATASET_EVENT

}  // namespace host
