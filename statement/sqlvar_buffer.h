// sqlvar_buffer.h: row buffers, the client library's host-variable form of a
// row.
//
// A row buffer is a contiguous array of ifx_sqlvar_t, one per column in
// select-list order.  Each entry owns its value buffer (sqldata), its
// indicator (sqlind) and its name (sqlname); BYTE and TEXT entries hold a
// LOCMEMORY locator whose content buffer the entry owns as well.  Nothing is
// shared between two row buffers, or with the client runtime: every copy is
// deep.  All those blocks, and the arrays, come from ifx_alloc_block
// (ifx_memory.h).
//
// Blocks that the client runtime allocated (its output descriptor, names and
// locator buffers it filled in) are only ever read here, as a copy source.
//
// Threading: none of its own; a row buffer belongs to one thread at a time.
#ifndef ZERK2_STATEMENT_SQLVAR_BUFFER_H
#define ZERK2_STATEMENT_SQLVAR_BUFFER_H

#include <cstddef>

#include "client/ifxApi.h"

namespace zerk2 {

// Which entries ifx_move_buffer copies.
enum TIfxBufferMoveMode {
  bmmAll = 0,     // every entry
  bmmUpdate = 1,  // all but SERIAL entries and the entry named "rowid"
  bmmInsert = 2,  // all but the entry named "rowid"
};

// sqltype -1, every other field zero or null: an entry of a new input
// descriptor.
void InitSqlVar(ifx_sqlvar_t &Var);

// A new zero-filled array of Count entries, for a row buffer or a descriptor
// area, released with ifx_dealloc_buffer (KeepArray false).  Null for a Count
// of 0 or less.
ifx_sqlvar_t *ifx_alloc_buffer(int Count);

// Deep-copies up to Count entries of Source into Dest as MoveMode selects;
// the copies lie packed at the start of Dest in source order.  With FreeDest
// the first Count entries of Dest are released first (their arrays kept).
// The caller guarantees that both arrays hold Count entries.
void ifx_move_buffer(const ifx_sqlvar_t *Source, ifx_sqlvar_t *Dest, int Count,
                     TIfxBufferMoveMode MoveMode, bool FreeDest);

// Releases what the first Count entries own (their types and lengths stay)
// and, unless KeepArray, the array itself, leaving Buffer null.
void ifx_dealloc_buffer(ifx_sqlvar_t *&Buffer, int Count, bool KeepArray);

// Gives entry Index (from 0) a copy of Name as its sqlname.
void SetBufferFieldName(ifx_sqlvar_t *&Buffer, const char *Name, int Index);

// Number of bytes of the value a non-null sqldata of this entry holds: the
// record size for the fixed and record types, sqllen for the character
// types (whose sqllen is a byte length; DATETIME, INTERVAL and DECIMAL entries
// carry a qualifier or precision word there instead).
std::size_t ifx_value_size(const ifx_sqlvar_t &Var);

// Releases the value buffer of one entry (and a locator's content) and sets
// sqldata to null.
void ifx_free_value(ifx_sqlvar_t &Var) noexcept;

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_SQLVAR_BUFFER_H
