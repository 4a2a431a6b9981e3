/*
 * Keeps one control's window onto a dataset's record buffers and turns data source events into
 * hook calls. DataEvent is the way in: state events go to UpdateState, which recomputes the active
 * and editing flags, and other events reach hooks only while the link is active. FFirstRecord ties
 * the link's own record numbers to the dataset's buffer indexes. ClampRange must correct it
 * whenever buffers, counts or the active record move, before a hook reads the window.
 */
#include "host/db/data_link.h"

#include <algorithm>

#include "host/db/data_source.h"
#include "host/db/dataset.h"
#include "host/rtl/scope_guard.h"

namespace host {

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  FActive = false;
  FEditing = false;
  if (FDataSource != nullptr) FDataSource->RemoveDataLink(this);
  FDataSource = nullptr;
}

TDataSet *TDataLink::GetDataSet() const {
  return FDataSource != nullptr ? FDataSource->GetDataSet() : nullptr;
}

void TDataLink::SetDataSource(TDataSource *Value) {
  if (Value == FDataSource) return;
  if (FDataSource != nullptr) FDataSource->RemoveDataLink(this);
  FDataSource = Value;
  // Registration comes before UpdateState, so the hooks it fires already see the new source with
  // this link attached.
  if (FDataSource != nullptr) FDataSource->AddDataLink(this);
  UpdateState();
}

void TDataLink::UpdateState() {
  // A dataset that is still opening counts as inactive, so ActiveChanged(true state) waits until
  // opening is over.
  const bool active = FDataSource != nullptr && FDataSource->GetState() != dsInactive &&
                      FDataSource->GetState() != dsOpening;
  if (active != FActive) {
    FActive = active;
    // The window starts afresh and is clamped before the hook, which may read ActiveRecord or
    // RecordCount.
    FFirstRecord = 0;
    if (FActive) ClampRange();
    ActiveChanged();
  }
  const bool editing = FDataSource != nullptr &&
                       (FDataSource->GetState() == dsEdit || FDataSource->GetState() == dsInsert) &&
                       !FReadOnly;
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  // Turning read-only on during an edit clears FEditing and fires EditingChanged at once.
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  Value = std::max(1, Value);
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  TDataSet *dataset = GetDataSet();
  if (FActive && dataset != nullptr) {
    // The dataset resizes first because ClampRange reads its buffer count.
    dataset->RecalcBufListSize();
    ClampRange();
  }
}

int TDataLink::GetActiveRecord() const {
  TDataSet *dataset = GetDataSet();
  if (!FActive || dataset == nullptr) return 0;
  // With the dataset's active record at 7 and this window starting at 5, the result is 2.
  return dataset->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int Value) {
  TDataSet *dataset = GetDataSet();
  if (!FActive || dataset == nullptr || dataset->FRecordCount == 0) return;
  // Sets the index directly, with no scroll and no event, and keeps it within the filled buffers.
  dataset->FActiveRecord = std::clamp(Value + FFirstRecord, 0, dataset->FRecordCount - 1);
}

int TDataLink::GetRecordCount() const {
  TDataSet *dataset = GetDataSet();
  if (!FActive || dataset == nullptr) return 0;
  // With 7 filled buffers, a window starting at 5 and room for 4, only 2 records remain to show.
  return std::clamp(dataset->FRecordCount - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::GetBOF() const {
  TDataSet *dataset = GetDataSet();
  return dataset == nullptr || dataset->GetBof();
}

bool TDataLink::GetEOF() const {
  TDataSet *dataset = GetDataSet();
  return dataset == nullptr || dataset->GetEof();
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource != nullptr) FDataSource->Edit();
  // Reports this link's own flag, which changes only through UpdateState, so a read-only link
  // returns false even if the dataset is editing.
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While the flag is set, DataEvent withholds RecordChanged, so storing one field does not make
  // the control reload over its other pending input. The guard resets it even if UpdateData
  // throws.
  FUpdatingRecord = true;
  ScopeGuard cleanup([&] { FUpdatingRecord = false; });
  UpdateData();
}

int TDataLink::MoveBy(int Distance) {
  TDataSet *dataset = GetDataSet();
  return dataset != nullptr ? dataset->MoveBy(Distance) : 0;
}

// The window of this link: at most BufferCount records, always holding the
// dataset's active record, and never reaching beyond the dataset's buffers.
void TDataLink::ClampRange() {
  TDataSet *dataset = GetDataSet();
  if (dataset == nullptr) {
    FFirstRecord = 0;
    return;
  }
  const int active = dataset->FActiveRecord;
  // With active 7, room for 3 and 10 dataset buffers, low is 5 and high is 7, so a window starting
  // at 2 moves to 5.
  const int low = std::max(0, active - FBufferCount + 1);
  const int high = std::max(0, std::min(dataset->FBufferCount - FBufferCount, active));
  FFirstRecord = std::clamp(FFirstRecord, low, std::max(low, high));
}

int TDataLink::KeepActiveVisible(int Shift) {
  // If the first record was 4 and Shift is -1, the same record is now at 3. Should clamping then
  // give 4, the result is 1; 0 means the same records stay in view.
  const int before = FFirstRecord + Shift;  // the same first record after the buffers moved
  FFirstRecord = before;
  ClampRange();
  return FFirstRecord - before;
}

void TDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // Handled ahead of the FActive test, since this event is what can make an inactive link active.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdatingRecord)
        RecordChanged(Event == deFieldChange ? reinterpret_cast<TField *>(Info) : nullptr);
      break;
    case deDataSetChange:
      ClampRange();
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(KeepActiveVisible(static_cast<int>(Info)));
      break;
    case deLayoutChange:
      ClampRange();
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField **>(Info));
      break;
    default:
      break;
  }
}

// By default scroll and layout events fall through to DataSetChanged and on to
// RecordChanged(nullptr), so a subclass overriding only RecordChanged still hears of them.
void TDataLink::DataSetChanged() { RecordChanged(nullptr); }
void TDataLink::DataSetScrolled(int) { DataSetChanged(); }
void TDataLink::LayoutChanged() { DataSetChanged(); }
void TDataLink::RecordChanged(TField *) {}
void TDataLink::FocusControl(TField **) {}

}  // namespace host
