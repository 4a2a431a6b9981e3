#ifndef ZERK2_HOST_DB_STRING_FIELD_H
#define ZERK2_HOST_DB_STRING_FIELD_H
// TStringField: text of at most Size bytes, held in the record as Size + 1
// bytes, zero-terminated.

#include "host/db/field.h"

namespace host {

class TStringField : public TField {
 public:
  explicit TStringField(TComponent *AOwner);

  int GetDataSize() const override { return GetSize() + 1; }
  std::string GetAsString() const override;
  // Text longer than Size is cut to Size bytes.
  void SetAsString(const std::string &Value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant &Value) override;

 private:
  // The value, and whether it is not Null.
  bool GetValue(std::string &Value) const;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_STRING_FIELD_H
