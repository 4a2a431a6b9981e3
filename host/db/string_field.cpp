/*
 * Holds text in a fixed-size, zero-terminated record slot and reaches the other types by
 * converting that text. Typed setters format their value and pass it to SetAsString, which writes
 * the slot; typed getters parse what GetAsString returns, so a Null reaches them as an empty
 * string. The variant accessors keep Null apart from empty text.
 */
#include "host/db/string_field.h"

#include <cstring>
#include <vector>

#include "host/rtl/sysutils.h"

namespace host {

TStringField::TStringField(TComponent *AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSize(20);
}

// Most text fields are short: their value is read into a buffer on the
// stack, so a scan reading every string pays no allocation for it.
bool TStringField::GetValue(std::string &Value) const {
  constexpr std::size_t kStackSize = 256;
  // GetDataSize() already counts the terminator; the extra byte stays zero, so the assign below
  // stops inside the buffer even if GetData fills all GetDataSize() bytes. Size 20 gives 22 bytes
  // here, and the stack serves up to Size 254.
  const std::size_t size = static_cast<std::size_t>(GetDataSize()) + 1;
  char stack[kStackSize];
  std::vector<char> heap;
  char *buffer = stack;
  if (size > kStackSize) {
    heap.resize(size);
    buffer = heap.data();
  }
  std::memset(buffer, 0, size);
  if (!GetData(buffer)) {
    Value.clear();
    return false;
  }
  Value.assign(buffer);
  return true;
}

std::string TStringField::GetAsString() const {
  std::string value;
  GetValue(value);
  return value;
}

void TStringField::SetAsString(const std::string &Value) {
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()), '\0');
  // The buffer has Size + 1 bytes, so its last byte stays zero: with Size 20, a text of 25 bytes
  // leaves 20.
  const std::size_t length = std::min(Value.size(), static_cast<std::size_t>(GetSize()));
  Value.copy(buffer.data(), length);
  SetData(buffer.data());
}

std::int32_t TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsInteger(std::int32_t Value) { SetAsString(IntToStr(Value)); }
double TStringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
void TStringField::SetAsFloat(double Value) { SetAsString(FloatToStr(Value)); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

bool TStringField::GetAsBoolean() const {
  const std::string text = GetAsString();
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? "T" : "F"); }

Variant TStringField::GetAsVariant() const {
  std::string value;
  if (!GetValue(value)) return Null();
  return Variant(std::move(value));
}

void TStringField::SetAsVariant(const Variant &Value) {
  if (VarIsClear(Value)) {
    Clear();
  } else {
    SetAsString(Value.AsString());
  }
}

}  // namespace host
