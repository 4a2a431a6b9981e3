/*
 * Passes a dataset's state and events on to data links, and sizes the dataset's buffer window as
 * links and sources come and go. DataEvent is the way in from the dataset: state changes go
 * through UpdateState and SetState, other events straight to NotifyLinks, and links hear of them
 * before the source's own handlers. FState caches the dataset's state, forced to dsInactive while
 * the source is disabled or detached.
 */
#include "host/db/data_source.h"

#include <algorithm>

#include "host/db/data_link.h"
#include "host/db/dataset.h"

namespace host {

const TClassInfo &TDataSource::StaticClassInfo() {
  static const TClassInfo info =
      ClassBuilder<TDataSource>("TDataSource", &TComponent::StaticClassInfo())
          .Published("AutoEdit", &TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit)
          .Default(true)
          .Published("Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled)
          .Default(true);
  return info;
}

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  Destroying();
  const std::vector<TDataLink *> links = FDataLinks;
  FDataLinks.clear();
  for (TDataLink *link : links) {
    link->FDataSource = nullptr;
    link->UpdateState();
  }
  if (FDataSet != nullptr) {
    TDataSet *dataset = FDataSet;
    FDataSet = nullptr;
    // Unregister before recalculating, since the window size is taken from the sources still
    // registered.
    dataset->UnRegisterDataSource(this);
    try {
      dataset->RecalcBufListSize();
    } catch (...) {
      // Destruction goes on; the dataset refills its window on the next move.
    }
  }
}

void TDataSource::SetDataSet(TDataSet *Value) {
  if (Value == FDataSet) return;
  if (FDataSet != nullptr) {
    TDataSet *old = FDataSet;
    FDataSet = nullptr;
    old->UnRegisterDataSource(this);
    // Dropping to dsInactive between datasets makes links notice the switch: going from one
    // dsBrowse dataset to another would otherwise look unchanged to SetState.
    UpdateState();
    old->RecalcBufListSize();
  }
  if (Value != nullptr) {
    FDataSet = Value;
    // Registering sizes the new dataset's window before the links learn its state below.
    Value->RegisterDataSource(this);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

void TDataSource::UpdateState() {
  SetState(FEnabled && FDataSet != nullptr ? FDataSet->GetState() : dsInactive);
}

void TDataSource::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  NotifyLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::Edit() {
  // A disabled source has FState dsInactive, so it never starts an edit.
  if (FAutoEdit && FState == dsBrowse && FDataSet != nullptr) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet *DataSet) const { return FDataSet == DataSet; }

void TDataSource::AddDataLink(TDataLink *Link) {
  FDataLinks.push_back(Link);
  if (FDataSet != nullptr) FDataSet->RecalcBufListSize();
}

void TDataSource::RemoveDataLink(TDataLink *Link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), Link), FDataLinks.end());
  if (FDataSet != nullptr && !GetComponentState().contains(csDestroying)) {
    try {
      FDataSet->RecalcBufListSize();
    } catch (...) {
      // A link going away must not fail; the window shrinks on the next change.
    }
  }
}

void TDataSource::NotifyLinks(TDataEvent Event, std::intptr_t Info) {
  const std::vector<TDataLink *> links = FDataLinks;
  for (TDataLink *link : links) {
    // An earlier link's reaction may have removed this one; check the live list before touching
    // the pointer.
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) {
      link->DataEvent(Event, Info);
    }
  }
}

void TDataSource::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // Handled ahead of the inactive test, because this event is what brings an inactive source back
  // to life.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField *>(Info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // A null field means the change is not confined to one field.
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

}  // namespace host
