// TIDataset: field values, blob streams and the row as text.
//
// Which row buffer a field reads and writes depends on the apply mode and
// the state: the active record normally, the row as fetched for old values,
// and, while cached updates are applied, the cached row being applied.
#include "client/IfxConst.h"
#include "connection/ifx_exception.h"
#include "dataset/ifx_dataset.h"
#include "dataset/internal/messages_p.h"
#include "host/db/field.h"
#include "host/rtl/sysutils.h"
#include "statement/blob_stream.h"

namespace zerk2 {

namespace {

ifx_sqlvar_t *current_or_old(const TIfxBufferListItem *Item, bool OldValues) {
  if (Item == nullptr) return nullptr;
  return OldValues && Item->OldBuffer != nullptr ? Item->OldBuffer : Item->Buffer;
}

}  // namespace

ifx_sqlvar_t *TIDataset::FieldRowBuffer(bool OldValues) {
  switch (FApplyModus) {
    case amNone: {
      if (!OldValues) return reinterpret_cast<ifx_sqlvar_t *>(GetActiveRecordBuffer());
      const host::TRecordBuffer active = ActiveBuffer();
      if (active == nullptr) return nullptr;
      // A new row that was never posted has no old values.
      if (GetRecInfoRowid(active) == 0 && RecInfo(active).UpdateStatus == host::usInserted)
        return nullptr;
      // The row as fetched, when a cached change saved a copy of it.
      TIfxBufferListItem *item = CachedItem(GetRecordPos(active));
      return item != nullptr ? current_or_old(item, true)
                             : reinterpret_cast<ifx_sqlvar_t *>(active);
    }
    case amVisible:
    case amNonVisible: {
      TIfxBufferList *list =
          FApplyModus == amVisible ? FCursor->GetBufferList() : FCursor->GetHiddenList();
      if (list == nullptr || FRecordPos < 1 || FRecordPos > list->GetCount()) return nullptr;
      return current_or_old(list->Get(FRecordPos - 1), OldValues);
    }
  }
  return nullptr;
}

bool TIDataset::GetFieldData(host::TField *Field, void *Buffer) {
  const ifx_sqlvar_t *row = FieldRowBuffer(GetState() == host::dsOldValue);
  if (row == nullptr) return false;
  return FCursor->GetData(Field, row, Buffer);
}

// The value is validated before it is stored: a value that OnValidate
// rejects never reaches the record.
void TIDataset::SetFieldData(host::TField *Field, void *Buffer) {
  if (FApplyModus != amNone && FApplyModus != amVisible && FApplyModus != amNonVisible) return;
  ifx_sqlvar_t *row = FieldRowBuffer(false);
  if (row == nullptr) return;
  Field->Validate(Buffer);
  FCursor->SetFieldData(Field, row, Buffer);
  if (FApplyModus != amNone) return;
  const host::TDataSetState state = GetState();
  if (state != host::dsCalcFields && state != host::dsFilter && state != host::dsNewValue)
    DataEvent(host::deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

host::TStream *TIDataset::CreateBlobStream(host::TField *Field, host::TBlobStreamMode Mode) {
  ifx_sqlvar_t *row = FieldRowBuffer(GetState() == host::dsOldValue);
  if (row == nullptr) return nullptr;
  std::unique_ptr<TIfxBlobStream> stream = FCursor->CreateBlobStream(row, Field, Mode);
  if (!stream) throw EIfxException(kMsgNoBlobStream);
  return stream.release();
}

std::string TIDataset::GetRowString(const std::string &Separator, bool Trim) {
  std::string result;
  for (int i = 0; i < GetFieldCount(); ++i) {
    std::string value = GetFields()->GetField(i)->GetAsString();
    if (Trim) value = host::TrimLeft(host::TrimRight(value));
    // Leading empty values leave no separator behind; later ones do.
    if (result.empty()) {
      result = value;
    } else {
      result += Separator + value;
    }
  }
  return result;
}

}  // namespace zerk2
