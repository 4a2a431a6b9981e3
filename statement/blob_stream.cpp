// TIfxBlobStream and TIfxStatement::CreateBlobStream: BYTE and TEXT values
// of a row buffer read and written as memory streams.
#include "statement/blob_stream.h"

#include <cstring>

#include "client/IfxConst.h"
#include "client/ifxApi.h"
#include "connection/ifx_exception.h"
#include "host/db/blob_fields.h"
#include "host/db/dataset.h"
#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "statement/ifx_memory.h"
#include "statement/statement.h"

namespace zerk2 {
namespace {

// The field's entry of Row; a field without a column of its own (no field
// number) has none.
ifx_sqlvar_t &entry_of(ifx_sqlvar_t *Row, const host::TField *Field) {
  const int number = Field->GetFieldNo();
  if (number < 1)
    throw host::EListError(host::Format("List index out of bounds (%d)", {number - 1}));
  return Row[number - 1];
}

char **active_slot(host::TBlobField *Field) {
  host::TDataSet *dataset = Field->GetDataSet();
  host::TRecordBuffer active = dataset != nullptr ? dataset->ActiveBuffer() : nullptr;
  if (active == nullptr) throw EIfxException(kMsgNoBlobStream);
  return &entry_of(reinterpret_cast<ifx_sqlvar_t *>(active), Field).sqldata;
}

}  // namespace

TIfxBlobStream::TIfxBlobStream(host::TBlobField *Field, host::TBlobStreamMode /*Mode*/)
    : FLocatorRef(active_slot(Field)) {
  load_locator();
}

TIfxBlobStream::TIfxBlobStream(char **LocatorRef) : FLocatorRef(LocatorRef) { load_locator(); }

void TIfxBlobStream::load_locator() {
  // Filled through the memory stream itself: the locator is not rebuilt for
  // content it already holds.
  const auto *loc = reinterpret_cast<const ifx_loc_t *>(*FLocatorRef);
  if (loc != nullptr && loc->loc_size > 0 && loc->loc_buffer != nullptr) {
    TMemoryStream::SetSize(loc->loc_size);
    std::memcpy(Memory(), loc->loc_buffer, static_cast<std::size_t>(loc->loc_size));
  }
  SetPosition(0);
}

std::int64_t TIfxBlobStream::Read(void *Buffer, std::int64_t Count) {
  return TMemoryStream::Read(Buffer, Count);
}

std::int64_t TIfxBlobStream::Write(const void *Buffer, std::int64_t Count) {
  // A write from the beginning replaces the whole value.
  if (GetPosition() == 0) SetSize(Count);
  const std::int64_t written = TMemoryStream::Write(Buffer, Count);
  replace_locator();
  return written;
}

void TIfxBlobStream::replace_locator() {
  // The new locator is complete before the old one goes, so running out of
  // memory leaves the row buffer with its previous value, never without one.
  const auto size = static_cast<std::size_t>(GetSize());
  auto *fresh = static_cast<ifx_loc_t *>(ifx_alloc_block(sizeof(ifx_loc_t)));
  try {
    fresh->loc_buffer = static_cast<char *>(ifx_alloc_block(size));
  } catch (...) {
    ifx_free_block(fresh);
    throw;
  }
  if (size > 0) std::memcpy(fresh->loc_buffer, Memory(), size);
  fresh->loc_loctype = LOCMEMORY;
  fresh->loc_size = static_cast<std::int32_t>(size);
  fresh->loc_bufsize = static_cast<std::int32_t>(size);
  fresh->loc_mflags = 0;
  fresh->loc_oflags = 0;
  // loc_indicator stays 0: a written value is never NULL, even when empty.
  if (auto *old = reinterpret_cast<ifx_loc_t *>(*FLocatorRef)) {
    ifx_free_block(old->loc_buffer);
    ifx_free_block(old);
  }
  *FLocatorRef = reinterpret_cast<char *>(fresh);
}

std::unique_ptr<TIfxBlobStream> TIfxStatement::CreateBlobStream(ifx_sqlvar_t *Buffer,
                                                                host::TField *Field,
                                                                host::TBlobStreamMode Mode) {
  ifx_sqlvar_t &entry = entry_of(Buffer, Field);
  switch (Field->GetDataType()) {
    case host::ftBlob:
      entry.sqltype = SQLBYTES;
      break;
    case host::ftMemo:
      entry.sqltype = SQLTEXT;
      break;
    default:
      throw EIfxException(kMsgIllegalBlobFieldType);
  }
  entry.sqllen = rtypmsize(entry.sqltype, 1);
  if (static_cast<int>(Mode) > static_cast<int>(host::bmReadWrite))
    throw EIfxException(kMsgIllegalBlobStreamMode);
  try {
    return std::make_unique<TIfxBlobStream>(&entry.sqldata);
  } catch (...) {
    // The caller learns of it by the missing stream (kMsgNoBlobStream).
    return nullptr;
  }
}

}  // namespace zerk2
