#ifndef ZERK2_HOST_DB_NUMERIC_FIELDS_H
#define ZERK2_HOST_DB_NUMERIC_FIELDS_H
// The numeric field classes: TSmallintField (2 bytes), TIntegerField (4),
// TAutoIncField (4, a serial column), TFloatField (an 8-byte double).

#include "host/db/field.h"

namespace host {

class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent *AOwner) : TField(AOwner) {}
  std::string DisplayFormat;
  std::string EditFormat;
};

class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent *AOwner);

  int GetDataSize() const override { return 4; }
  std::string GetAsString() const override;
  // "" clears; other text must be an integer ("'x' is not a valid integer
  // value for field 'F'").
  void SetAsString(const std::string &Value) override;
  std::int32_t GetAsInteger() const override;
  // Values outside MinValue..MaxValue raise "v is not a valid value for
  // field 'F'. The allowed range is a to b" (no check when both are 0).
  void SetAsInteger(std::int32_t Value) override;
  double GetAsFloat() const override;
  // Rounds to the nearest integer, halves to even.
  void SetAsFloat(double Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant &Value) override;

  std::int32_t MinValue = 0;
  std::int32_t MaxValue = 0;

 protected:
  bool GetValue(std::int32_t &Value) const;
  void CheckRange(std::int64_t Value) const;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent *AOwner);
  int GetDataSize() const override { return 2; }
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t Value) override;
  Variant GetAsVariant() const override;
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent *AOwner);
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent *AOwner);

  int GetDataSize() const override { return 8; }
  std::string GetAsString() const override;
  void SetAsString(const std::string &Value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsInteger(std::int32_t Value) override;
  double GetAsFloat() const override;
  // Values outside MinValue..MaxValue raise (no check when both are 0).
  void SetAsFloat(double Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant &Value) override;

  int Precision = 15;
  double MinValue = 0;
  double MaxValue = 0;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_NUMERIC_FIELDS_H
