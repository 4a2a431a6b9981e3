/*
 * Moves blob values as whole byte strings between a field and the streams its dataset creates.
 * Content passes through GetAsString and SetAsString, which open a stream for one call and release
 * it before returning; loading, saving and variant access build on those two. The field object
 * keeps no copy here, so each read goes back to the dataset.
 */
#include "host/db/blob_fields.h"

#include <memory>

#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/rtl/stream.h"

namespace host {

namespace {

// The caller owns the stream. It can be null when the dataset supplies none, so callers test it.
std::unique_ptr<TStream> OpenBlob(TDataSet *dataset, TField *field, TBlobStreamMode mode) {
  if (dataset == nullptr)
    DatabaseErrorFmt(dbconsts::SDataSetMissing, field->GetDisplayName(), field);
  return std::unique_ptr<TStream>(dataset->CreateBlobStream(field, mode));
}

}  // namespace

TBlobField::TBlobField(TComponent *AOwner) : TField(AOwner) { SetDataType(ftBlob); }

std::string TBlobField::GetAsString() const {
  auto *self = const_cast<TBlobField *>(this);
  if (GetIsNull()) return {};
  std::unique_ptr<TStream> stream = OpenBlob(GetDataSet(), self, bmRead);
  if (!stream) return {};
  std::string value(static_cast<std::size_t>(stream->GetSize()), '\0');
  stream->SetPosition(0);
  if (!value.empty()) stream->ReadBuffer(value.data(), static_cast<std::int64_t>(value.size()));
  return value;
}

void TBlobField::SetAsString(const std::string &Value) {
  CheckWritable();
  {
    // The inner scope destroys the stream before the change event goes out, so listeners never run
    // while it is still open.
    std::unique_ptr<TStream> stream = OpenBlob(GetDataSet(), this, bmWrite);
    if (!stream) DatabaseErrorFmt(dbconsts::SNotABlobField, GetDisplayName(), GetDataSet());
    stream->SetPosition(0);
    // A write at the start replaces the value, also with no bytes at all.
    stream->Write(Value.data(), static_cast<std::int64_t>(Value.size()));
    // Cuts what a longer old value leaves behind: 4 bytes written over 10 end as 4.
    stream->SetSize(static_cast<std::int64_t>(Value.size()));
  }
  // Receivers cast Info back to TField *, so the pointer is converted to that type before it
  // becomes an integer.
  GetDataSet()->DataEvent(deFieldChange,
                          reinterpret_cast<std::intptr_t>(static_cast<TField *>(this)));
}

Variant TBlobField::GetAsVariant() const {
  // Keeps Null distinct from an empty value, which GetAsString returns alike as "".
  if (GetIsNull()) return Null();
  return Variant(GetAsString());
}

void TBlobField::SetAsVariant(const Variant &Value) {
  if (VarIsClear(Value)) {
    Clear();
  } else {
    SetAsString(Value.AsString());
  }
}

std::int64_t TBlobField::GetBlobSize() const {
  if (GetIsNull()) return 0;
  std::unique_ptr<TStream> stream = OpenBlob(GetDataSet(), const_cast<TBlobField *>(this), bmRead);
  return stream ? stream->GetSize() : 0;
}

void TBlobField::LoadFromStream(TStream &Stream) {
  Stream.SetPosition(0);
  // The bytes are gathered first, so a read that throws leaves the field unchanged.
  std::string bytes(static_cast<std::size_t>(Stream.GetSize()), '\0');
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  SetAsString(bytes);
}

void TBlobField::SaveToStream(TStream &Stream) const {
  const std::string bytes = GetAsString();
  if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TBlobField::GetTextValue(std::string &Text, bool DisplayText) const {
  // Display text shows only whether a value exists, in lower case for Null, without opening the
  // blob.
  if (DisplayText) {
    Text = GetIsNull() ? "(blob)" : "(BLOB)";
  } else {
    Text = GetAsString();
  }
}

TMemoField::TMemoField(TComponent *AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

void TMemoField::GetTextValue(std::string &Text, bool DisplayText) const {
  if (DisplayText) {
    Text = GetIsNull() ? "(memo)" : "(MEMO)";
  } else {
    Text = GetAsString();
  }
}

}  // namespace host
