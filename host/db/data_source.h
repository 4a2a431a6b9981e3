#ifndef ZERK2_HOST_DB_DATA_SOURCE_H
#define ZERK2_HOST_DB_DATA_SOURCE_H
// TDataSource: the connector between one dataset and the data links of the
// controls that show it.
//
// A data source refers to its dataset without owning it (the dataset is a
// component of its own); it registers with the dataset so that the dataset's
// events reach it, and tells its links.  It detaches from a dataset that is
// destroyed first.  Not thread-safe.

#include <functional>
#include <vector>

#include "host/db/db_types.h"
#include "host/rtl/component.h"
#include "host/rtl/property.h"
#include "host/rtl/typinfo.h"

namespace host {

class TDataLink;
class TDataSet;
class TField;

using TDataChangeEvent = std::function<void(TObject *Sender, TField *Field)>;

class TDataSource : public TComponent {
  // Published: AutoEdit and Enabled (both stored only when false).
  ZERK2_PUBLISHED(TDataSource)

 public:
  explicit TDataSource(TComponent *AOwner);
  ~TDataSource() override;

  TDataSet *GetDataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet *Value);
  bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  // dsInactive while there is no dataset or the source is disabled.
  TDataSetState GetState() const noexcept { return FState; }
  bool GetAutoEdit() const noexcept { return FAutoEdit; }
  void SetAutoEdit(bool Value) noexcept { FAutoEdit = Value; }

  // Puts the dataset into edit mode when AutoEdit is on and it is browsing.
  void Edit();
  bool IsLinkedTo(const TDataSet *DataSet) const;
  int GetDataLinkCount() const noexcept { return static_cast<int>(FDataLinks.size()); }
  TDataLink *GetDataLink(int Index) const { return FDataLinks.at(static_cast<std::size_t>(Index)); }

  Property<&TDataSource::GetDataSet, &TDataSource::SetDataSet> DataSet{this};
  Property<&TDataSource::GetEnabled, &TDataSource::SetEnabled> Enabled{this};
  Property<&TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit> AutoEdit{this};
  ReadOnlyProperty<&TDataSource::GetState> State{this};

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent Event, std::intptr_t Info);
  void NotifyLinks(TDataEvent Event, std::intptr_t Info);
  void AddDataLink(TDataLink *Link);
  void RemoveDataLink(TDataLink *Link);
  void SetState(TDataSetState Value);
  void UpdateState();

  TDataSet *FDataSet = nullptr;         // not owned
  std::vector<TDataLink *> FDataLinks;  // not owned
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_DATA_SOURCE_H
