// Row buffers: initialising, deep-copying, releasing and naming entries.
#include "statement/sqlvar_buffer.h"

#include <algorithm>
#include <cstring>

#include "statement/ifx_memory.h"
#include "statement/internal/value_copy_p.h"

namespace zerk2 {
namespace {

using detail::is_locator_type;
using detail::is_record_type;

bool named_rowid(const ifx_sqlvar_t &var) {
  return var.sqlname != nullptr && std::strcmp(var.sqlname, "rowid") == 0;
}

bool selected(const ifx_sqlvar_t &var, TIfxBufferMoveMode mode) {
  switch (mode) {
    case bmmAll:
      return true;
    case bmmUpdate:
      return var.sqltype != SQLSERIAL && !named_rowid(var);
    case bmmInsert:
      return !named_rowid(var);
  }
  return true;
}

char *copy_name(const char *name) {
  const std::size_t len = std::strlen(name);
  char *copy = static_cast<char *>(ifx_alloc_block(len + 1));
  std::memcpy(copy, name, len);
  return copy;
}

// Gives dest, a record copy of source, memory of its own.  The pointers are
// cleared first, so that an allocation failure half-way leaves dest owning
// only what it was really given and never a block of source.
void deepen(const ifx_sqlvar_t &source, ifx_sqlvar_t &dest) {
  dest.sqldata = nullptr;
  dest.sqlind = nullptr;
  dest.sqlname = nullptr;
  if (source.sqldata != nullptr) {
    const std::size_t size = ifx_value_size(source);
    const bool locator = is_locator_type(source.sqltype);
    // Text keeps a spare byte for its terminator, and at least two bytes in
    // all, where the runtime tells a NULL text from an empty one.
    const std::size_t block_size =
        is_record_type(source.sqltype) ? size : std::max<std::size_t>(size + 1, 2);
    char *block = static_cast<char *>(ifx_alloc_block(block_size));
    std::memcpy(block, source.sqldata, size);
    dest.sqldata = block;
    if (locator) {
      auto *loc = reinterpret_cast<ifx_loc_t *>(block);
      const auto *from = reinterpret_cast<const ifx_loc_t *>(source.sqldata);
      // The copy's buffer is exactly its content; a source that asked the
      // runtime to allocate (loc_bufsize -1) must not pass that on.
      loc->loc_buffer = nullptr;
      loc->loc_bufsize = 0;
      if (from->loc_size > 0 && from->loc_buffer != nullptr) {
        const auto len = static_cast<std::size_t>(from->loc_size);
        loc->loc_buffer = static_cast<char *>(ifx_alloc_block(len));
        std::memcpy(loc->loc_buffer, from->loc_buffer, len);
        loc->loc_bufsize = from->loc_size;
      }
    }
  }
  if (source.sqlind != nullptr) {
    dest.sqlind = static_cast<int16_t *>(ifx_alloc_block(sizeof(int16_t)));
    *dest.sqlind = *source.sqlind;
  }
  if (source.sqlname != nullptr) dest.sqlname = copy_name(source.sqlname);
}

}  // namespace

std::size_t ifx_value_size(const ifx_sqlvar_t &Var) {
  switch (Var.sqltype) {
    case SQLSMINT:
      return sizeof(int16_t);
    case SQLINT:
    case SQLSERIAL:
    case SQLDATE:
      return sizeof(int32_t);
    case SQLFLOAT:
      return sizeof(double);
    case SQLSMFLOAT:
      return sizeof(float);
    case SQLDECIMAL:
    case SQLMONEY:
      return sizeof(dec_t);
    case SQLDTIME:
      return sizeof(dtime_t);
    case SQLINTERVAL:
      return sizeof(intrvl_t);
    case SQLBYTES:
    case SQLTEXT:
      return sizeof(ifx_loc_t);
    default:
      return Var.sqllen > 0 ? static_cast<std::size_t>(Var.sqllen) : 0;
  }
}

void ifx_free_value(ifx_sqlvar_t &Var) noexcept {
  if (Var.sqldata == nullptr) return;
  if (is_locator_type(Var.sqltype)) {
    auto *loc = reinterpret_cast<ifx_loc_t *>(Var.sqldata);
    ifx_free_block(loc->loc_buffer);
    loc->loc_buffer = nullptr;
  }
  ifx_free_block(Var.sqldata);
  Var.sqldata = nullptr;
}

void InitSqlVar(ifx_sqlvar_t &Var) {
  Var = ifx_sqlvar_t{};
  Var.sqltype = -1;
}

ifx_sqlvar_t *ifx_alloc_buffer(int Count) {
  if (Count <= 0) return nullptr;
  return static_cast<ifx_sqlvar_t *>(
      ifx_alloc_block(static_cast<std::size_t>(Count) * sizeof(ifx_sqlvar_t)));
}

void ifx_move_buffer(const ifx_sqlvar_t *Source, ifx_sqlvar_t *Dest, int Count,
                     TIfxBufferMoveMode MoveMode, bool FreeDest) {
  if (FreeDest && Dest != nullptr) ifx_dealloc_buffer(Dest, Count, true);
  if (Count <= 0) return;
  ifx_sqlvar_t *to = Dest;
  for (int i = 0; i < Count; ++i) {
    const ifx_sqlvar_t &from = Source[i];
    if (!selected(from, MoveMode)) continue;
    *to = from;
    deepen(from, *to);
    ++to;
  }
}

void ifx_dealloc_buffer(ifx_sqlvar_t *&Buffer, int Count, bool KeepArray) {
  if (Buffer == nullptr) return;
  for (int i = 0; i < Count; ++i) {
    ifx_sqlvar_t &var = Buffer[i];
    ifx_free_value(var);
    ifx_free_block(var.sqlind);
    var.sqlind = nullptr;
    ifx_free_block(var.sqlname);
    var.sqlname = nullptr;
  }
  if (!KeepArray) {
    ifx_free_block(Buffer);
    Buffer = nullptr;
  }
}

void SetBufferFieldName(ifx_sqlvar_t *&Buffer, const char *Name, int Index) {
  ifx_sqlvar_t &var = Buffer[Index];
  char *copy = copy_name(Name != nullptr ? Name : "");
  ifx_free_block(var.sqlname);
  var.sqlname = copy;
}

}  // namespace zerk2
