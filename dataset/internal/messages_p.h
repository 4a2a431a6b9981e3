// Internal to dataset/: the texts the datasets raise themselves.
#ifndef ZERK2_DATASET_INTERNAL_MESSAGES_P_H
#define ZERK2_DATASET_INTERNAL_MESSAGES_P_H

namespace zerk2::dataset_messages {

// The framework's error for a current record that is not there.
inline constexpr const char *kNoRecord = "No Record available !";
// Opening (or running a statement) needs a database to run on.
inline constexpr const char *kNoDatabase = "%s: no database assigned (DatabaseName is not set)";
// A generated update or delete that matched no row: another program deleted
// the row, or changed it so that its rowid is gone.
inline constexpr const char *kRowNotFound =
    "Row not found: rowid %d of table %s was deleted or changed by another user";
// Operations that need the row cache, on a dataset browsing with a scroll cursor.
inline constexpr const char *kScrollCursor =
    "%s: not possible on a scroll cursor, which keeps no row cache";
// The cursor type is chosen while the dataset is closed.
inline constexpr const char *kCursorTypeOpen = "The cursor type of an open dataset cannot change";
// An update object runs its statements for a dataset, whose AutoTransaction
// setting and fields they use.
inline constexpr const char *kNoUpdateDataSet =
    "TIUpdateSQL.%s: no dataset is linked to the update object (set the dataset's UpdateObject)";

}  // namespace zerk2::dataset_messages

#endif  // ZERK2_DATASET_INTERNAL_MESSAGES_P_H
