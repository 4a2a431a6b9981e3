#ifndef ZERK2_HOST_DB_BLOB_FIELDS_H
#define ZERK2_HOST_DB_BLOB_FIELDS_H
// TBlobField (binary, ftBlob) and TMemoField (text, ftMemo): values kept
// outside the record and read and written through the dataset's blob
// streams.

#include "host/db/field.h"

namespace host {

class TStream;

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent *AOwner);

  bool IsBlob() const override { return true; }
  // The whole value as bytes; "" for Null.
  std::string GetAsString() const override;
  // Replaces the whole value.
  void SetAsString(const std::string &Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant &Value) override;
  // Bytes in the value.
  std::int64_t GetBlobSize() const;

  // Replaces the value with all of Stream, read from its beginning.
  void LoadFromStream(TStream &Stream);
  // Writes the value at Stream's position.
  void SaveToStream(TStream &Stream) const;

  ReadOnlyProperty<&TBlobField::GetBlobSize> BlobSize{this};

 protected:
  void GetTextValue(std::string &Text, bool DisplayText) const override;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent *AOwner);

 protected:
  void GetTextValue(std::string &Text, bool DisplayText) const override;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_BLOB_FIELDS_H
