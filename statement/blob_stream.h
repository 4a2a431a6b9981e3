// blob_stream.h: TIfxBlobStream, one BYTE or TEXT column of a row buffer as
// an in-memory stream.
//
// A row buffer holds BYTE and TEXT values as LOCMEMORY locators.  The
// framework reads and writes blob fields through streams, so the stream
// starts with a copy of the locator's content at position 0, and after every
// write replaces the locator in the row buffer's slot by a new one holding
// the whole stream content (not NULL, even when empty).  A write at position
// 0 replaces the whole value.  Every write copies the whole content once, so
// the framework's single write of a whole value costs one copy.
//
// TIfxStatement::CreateBlobStream (statement.h) makes one for a field of a
// row buffer; it returns null when the stream cannot be built, and a caller
// that gets null reports kMsgNoBlobStream (IfxConst.h) instead of reading
// through it.
//
// Ownership: the stream owns its memory, never the locator: the locator
// belongs to the row buffer's entry, which must outlive the stream, and stays
// there when the stream is freed.  The row buffer must be one the package
// built (a record buffer or a cached row), never the cursor's output
// descriptor, whose locator contents belong to the runtime.  The locator blocks it builds come from
// ifx_alloc_block, like every block of a row buffer.
// Threading: one thread at a time, with its row buffer.
#ifndef ZERK2_STATEMENT_BLOB_STREAM_H
#define ZERK2_STATEMENT_BLOB_STREAM_H

#include <cstdint>

#include "host/db/db_types.h"
#include "host/rtl/stream.h"

namespace host {
class TBlobField;
}

namespace zerk2 {

class TIfxBlobStream : public host::TMemoryStream {
 public:
  // Over the field's entry (field number - 1) of the active record buffer of
  // the field's dataset, whose front part is a row buffer.  Mode is not used.
  TIfxBlobStream(host::TBlobField *Field, host::TBlobStreamMode Mode);
  // Over the slot given: the address of an entry's sqldata, which holds a
  // locator pointer or null.
  explicit TIfxBlobStream(char **LocatorRef);
  TIfxBlobStream(const TIfxBlobStream &) = delete;
  TIfxBlobStream &operator=(const TIfxBlobStream &) = delete;

  std::int64_t Read(void *Buffer, std::int64_t Count) override;
  // Writes, then rebuilds the slot's locator from the whole content.
  std::int64_t Write(const void *Buffer, std::int64_t Count) override;

 private:
  void load_locator();
  void replace_locator();

  char **FLocatorRef;
};

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_BLOB_STREAM_H
