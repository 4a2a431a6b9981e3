#ifndef ZERK2_HOST_DB_DATE_FIELDS_H
#define ZERK2_HOST_DB_DATE_FIELDS_H
// TDateTimeField (an 8-byte TDateTime in the record) and TDateField (a
// 4-byte day number in TTimeStamp.Date form).  Both read and write
// TDateTime values; the dataset's DataConvert turns them into the record's
// form.

#include "host/db/field.h"

namespace host {

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent *AOwner);

  int GetDataSize() const override { return 8; }
  std::string GetAsString() const override;
  // "" clears; other text goes through StrToDateTime (EConvertError).
  void SetAsString(const std::string &Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  void SetAsFloat(double Value) override { SetAsDateTime(Value); }
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant &Value) override;

  // A FormatDateTime picture for the text; empty uses the locale's forms.
  std::string DisplayFormat;

 protected:
  void GetTextValue(std::string &Text, bool DisplayText) const override;
  bool GetValue(TDateTime &Value) const;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent *AOwner);
  int GetDataSize() const override { return 4; }
  void SetAsString(const std::string &Value) override;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_DATE_FIELDS_H
