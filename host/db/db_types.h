#ifndef ZERK2_HOST_DB_DB_TYPES_H
#define ZERK2_HOST_DB_DB_TYPES_H
// The small types of the dataset framework: states, events, the record-buffer
// contract's modes and results, bookmarks, and the option sets.

#include <cstdint>
#include <string>

namespace host {

// What a dataset is doing.  The browse/edit/insert states are the ones a user
// sees; dsCalcFields, dsFilter, dsNewValue, dsOldValue and dsCurValue are
// temporary states a dataset enters for a moment (SetTempState) so that field
// reads and writes go to the right record buffer.
enum TDataSetState : std::uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

// Notifications a dataset sends to its data sources and so to their links.
enum TDataEvent : std::uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange,
};

// GetRecord: which record to read relative to the cursor, and what came of it.
enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };

// Where a record buffer stands: on a real record, on the crack before the
// first or after the last, or on a new record not yet posted.
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TResyncMode : std::uint8_t { rmExact, rmCenter };

enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };
// What an update event handler made of a cached change.
enum TUpdateAction : std::uint8_t { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

enum TLocateOption : std::uint8_t { loCaseInsensitive, loPartialKey };

enum TFieldAttribute : std::uint8_t {
  faHiddenCol,
  faReadonly,
  faRequired,
  faLink,
  faUnNamed,
  faFixed,
};

enum TParamType : std::uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };

// A bookmark is a block of BookmarkSize bytes that the dataset fills with
// whatever identifies a record (here the address of the record's row, so the
// size of a pointer).  GetBookmark hands out a block allocated with
// std::calloc; FreeBookmark releases it with std::free.
using TBookmark = void *;
// The same bytes held as a value, as the Bookmark property reads and writes them.
using TBookmarkStr = std::string;

// A record buffer: a block the dataset allocates in AllocRecordBuffer and
// lays out as it likes.
using TRecordBuffer = char *;

}  // namespace host

#endif  // ZERK2_HOST_DB_DB_TYPES_H
