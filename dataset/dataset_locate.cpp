// TIDataset: Locate and Lookup.
//
// A search walks the dataset itself from its first record with First and
// Next, comparing field values; no SQL is generated.  Every record on the
// way is fetched into the row cache once and stays there.  The options are
// honoured for text fields: loCaseInsensitive compares without regard to
// case, loPartialKey matches a value that begins with the key.
#include "dataset/ifx_dataset.h"
#include "host/db/field.h"
#include "host/rtl/sysutils.h"

namespace zerk2 {

namespace {

bool is_text(host::TFieldType Type) {
  return Type == host::ftString || Type == host::ftFixedChar || Type == host::ftWideString ||
         Type == host::ftMemo || Type == host::ftFmtMemo;
}

bool key_matches(const host::TField *Field, const host::Variant &Key,
                 host::TLocateOptions Options) {
  const host::Variant value = Field->GetAsVariant();
  if (host::VarIsClear(value) || host::VarIsClear(Key))
    return host::VarIsClear(value) && host::VarIsClear(Key);
  if (is_text(Field->GetDataType()) &&
      (Options.contains(host::loCaseInsensitive) || Options.contains(host::loPartialKey))) {
    std::string have = value.AsString();
    std::string want = Key.AsString();
    if (Options.contains(host::loCaseInsensitive)) {
      have = host::UpperCase(have);
      want = host::UpperCase(want);
    }
    if (Options.contains(host::loPartialKey)) return have.compare(0, want.size(), want) == 0;
    return have == want;
  }
  return value == Key;
}

}  // namespace

bool TIDataset::Locate(const std::string &KeyFields, const host::Variant &KeyValues,
                       host::TLocateOptions Options) {
  DoBeforeScroll();
  const bool found = LocateRecord(KeyFields, KeyValues, Options, false);
  if (found) {
    Resync({host::rmExact, host::rmCenter});
    DoAfterScroll();
  }
  return found;
}

// Leaves the dataset on the record found; when none matches it stands
// behind the last record.
host::Variant TIDataset::Lookup(const std::string &KeyFields, const host::Variant &KeyValues,
                                const std::string &ResultFields) {
  host::Variant result = host::Null();
  if (!LocateRecord(KeyFields, KeyValues, {}, true)) return result;
  const host::TDataSetState saved = SetTempState(host::dsCalcFields);
  try {
    CalculateFields(TempBuffer());
    result = GetFieldValue(ResultFields);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  Resync({host::rmExact, host::rmCenter});
  return result;
}

bool TIDataset::LocateRecord(const std::string &KeyFields, const host::Variant &KeyValues,
                             host::TLocateOptions Options, bool SyncCursor) {
  CheckBrowseMode();
  CursorPosChanged();
  std::vector<host::TField *> fields;
  GetFieldList(fields, KeyFields);
  const host::TDataSetState saved = SetTempState(host::dsFilter);
  bool found = false;
  try {
    found = LocateCursorPosition(fields, KeyValues, Options, SyncCursor);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  SetFound(found);
  return found;
}

bool TIDataset::LocateCursorPosition(const std::vector<host::TField *> &Fields,
                                     const host::Variant &KeyValues, host::TLocateOptions Options,
                                     bool /*SyncCursor*/) {
  First();
  while (!GetEof()) {
    bool match = true;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
      const host::Variant &key =
          KeyValues.IsArray() ? KeyValues[KeyValues.LowBound() + static_cast<int>(i)] : KeyValues;
      if (!key_matches(Fields[i], key, Options)) match = false;
    }
    if (match) return true;
    Next();
  }
  return false;
}

}  // namespace zerk2
