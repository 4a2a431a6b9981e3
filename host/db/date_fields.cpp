/*
 * Converts date and time values between a field's record data and TDateTime, text or Variant.
 * Reads go through GetValue and writes end in SetAsDateTime or Clear, both asking the base field
 * for the non-native form. TDateField changes only the data type, the size and the parsing of
 * text.
 */
#include "host/db/date_fields.h"

#include "host/rtl/sysutils.h"

namespace host {

TDateTimeField::TDateTimeField(TComponent *AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

// The zero is stored first so that GetAsDateTime, which ignores the result, has a defined value
// for Null.
bool TDateTimeField::GetValue(TDateTime &Value) const {
  Value = 0;
  return GetData(&Value, false);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime value;
  GetValue(value);
  return value;
}

// A date field keeps whole days only: the conversion into its day number
// drops the time (also for days before 1899, whose time counts forwards).
void TDateTimeField::SetAsDateTime(TDateTime Value) { SetData(&Value, false); }

void TDateTimeField::GetTextValue(std::string &Text, bool DisplayText) const {
  TDateTime value;
  if (!GetValue(value)) {
    Text.clear();
    return;
  }
  // DisplayFormat applies to display text only; GetAsString passes false and so gets the locale's
  // form.
  if (DisplayText && !DisplayFormat.empty()) {
    Text = FormatDateTime(DisplayFormat, value);
  } else if (GetDataType() == ftDate) {
    Text = DateToStr(value);
  } else {
    Text = DateTimeToStr(value);
  }
}

std::string TDateTimeField::GetAsString() const {
  std::string text;
  GetTextValue(text, false);
  return text;
}

void TDateTimeField::SetAsString(const std::string &Value) {
  if (Trim(Value).empty()) {
    Clear();
  } else {
    SetAsDateTime(StrToDateTime(Value));
  }
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime value;
  if (!GetValue(value)) return Null();
  return VarFromDateTime(value);
}

void TDateTimeField::SetAsVariant(const Variant &Value) {
  if (VarIsClear(Value)) {
    Clear();
  } else if (VarIsStr(Value)) {
    // SetAsString is virtual, so a string given to a TDateField is parsed by StrToDate.
    SetAsString(Value.AsString());
  } else {
    SetAsDateTime(Value.AsDateTime());
  }
}

TDateField::TDateField(TComponent *AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }

void TDateField::SetAsString(const std::string &Value) {
  if (Trim(Value).empty()) {
    Clear();
  } else {
    SetAsDateTime(StrToDate(Value));
  }
}

}  // namespace host
