#ifndef ZERK2_HOST_DB_DATA_LINK_H
#define ZERK2_HOST_DB_DATA_LINK_H
// TDataLink: what a data-aware control (a grid, an edit box, a table
// printer) holds to follow a dataset through a data source.
//
// A link asks for BufferCount records (a grid as many as it shows rows, an
// edit box one); the dataset keeps as many record buffers as its largest
// link asks for.  ActiveRecord is the dataset's active record counted from
// the first record this link shows.  Subclasses override the notification
// hooks (ActiveChanged, DataSetChanged, DataSetScrolled, RecordChanged, ...).
//
// Lifetime: the control owns its link; the link refers to its data source
// without owning it and detaches itself when destroyed.  A data source that
// goes first detaches its links.  Not thread-safe.

#include <cstdint>

#include "host/db/db_types.h"
#include "host/rtl/object.h"
#include "host/rtl/property.h"

namespace host {

class TDataSet;
class TDataSource;
class TField;

class TDataLink : public TPersistent {
 public:
  TDataLink();
  ~TDataLink() override;

  TDataSource *GetDataSource() const noexcept { return FDataSource; }
  void SetDataSource(TDataSource *Value);
  TDataSet *GetDataSet() const;
  bool GetActive() const noexcept { return FActive; }
  bool GetEditing() const noexcept { return FEditing; }
  int GetBufferCount() const noexcept { return FBufferCount; }
  // Values below 1 count as 1.  An open dataset resizes its buffer window.
  void SetBufferCount(int Value);
  int GetActiveRecord() const;
  // Makes the record at Value (counted from this link's first record) the
  // dataset's active record for a moment, as a grid does while it paints.
  void SetActiveRecord(int Value);
  // Records this link can show now: the dataset's filled buffers, at most BufferCount.
  int GetRecordCount() const;
  bool GetReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetBOF() const;
  bool GetEOF() const;

  // Puts the dataset into edit mode when the source allows it; true when it is editing.
  bool Edit();
  // Asks the link to write its pending value into the record (deUpdateRecord).
  void UpdateRecord();
  int MoveBy(int Distance);

  // Entry point of the data source's notifications.
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);

  ReadOnlyProperty<&TDataLink::GetActive> Active{this};
  ReadOnlyProperty<&TDataLink::GetEditing> Editing{this};
  Property<&TDataLink::GetBufferCount, &TDataLink::SetBufferCount> BufferCount{this};
  Property<&TDataLink::GetActiveRecord, &TDataLink::SetActiveRecord> ActiveRecord{this};
  ReadOnlyProperty<&TDataLink::GetRecordCount> RecordCount{this};
  Property<&TDataLink::GetDataSource, &TDataLink::SetDataSource> DataSource{this};
  ReadOnlyProperty<&TDataLink::GetDataSet> DataSet{this};
  Property<&TDataLink::GetReadOnly, &TDataLink::SetReadOnly> ReadOnly{this};

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged();
  // Distance: how many records the first record this link shows has moved.
  virtual void DataSetScrolled(int Distance);
  virtual void EditingChanged() {}
  virtual void FocusControl(TField **Field);
  virtual void LayoutChanged();
  // Field is the changed field, or nullptr when the whole record changed.
  virtual void RecordChanged(TField *Field);
  virtual void UpdateData() {}

 private:
  friend class TDataSet;
  friend class TDataSource;

  void UpdateState();
  // Keeps the dataset's active record within this link's window.
  int KeepActiveVisible(int Shift);
  void ClampRange();

  TDataSource *FDataSource = nullptr;  // not owned
  int FBufferCount = 1;
  int FFirstRecord = 0;  // index of this link's first record in the dataset's buffers
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdatingRecord = false;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_DATA_LINK_H
