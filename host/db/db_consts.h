/*
 * Supplies the message patterns that callers pass to DatabaseError when the text is complete, or
 * through DatabaseErrorFmt or FormatMessage when it has markers. Markers are filled by position,
 * so rewording a pattern must keep their order.
 */
#ifndef ZERK2_HOST_DB_DB_CONSTS_H
#define ZERK2_HOST_DB_DB_CONSTS_H
// The framework's error texts.  A "%s" stands for a field, parameter or
// dataset name filled in when the error is raised.

namespace host::dbconsts {

inline constexpr const char *SFieldNotFound = "Field '%s' not found";
inline constexpr const char *SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char *SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char *SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char *SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char *SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char *SDataSetEmpty = "Cannot perform this operation on an empty dataset";
// Resync raises this in exact mode, when the cursor's record cannot be read again.
inline constexpr const char *SRecordNotFound = "Record not found";
inline constexpr const char *SFieldRequired = "Field '%s' must have a value";
inline constexpr const char *SFieldReadOnly = "Field '%s' cannot be modified";
// Field methods raise this before they use their dataset pointer.
inline constexpr const char *SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char *SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char *SFieldIndexError = "Field index out of range";
inline constexpr const char *SFieldDefIndexError = "Field definition index out of range";
inline constexpr const char *SParamIndexError = "Parameter index out of range";
inline constexpr const char *SUnknownFieldType = "Field '%s' is of an unknown type";
// Takes three arguments: field name, expected type, actual type. DatabaseErrorFmt supplies just
// one, and FormatMessage drops markers left without an argument, so patterns with several markers
// need FormatMessage with a full list.
inline constexpr const char *SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
// The rejected text comes first and the field name second, the reverse of SFieldAccessError.
inline constexpr const char *SInvalidIntegerValue =
    "'%s' is not a valid integer value for field '%s'";
inline constexpr const char *SInvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
// Needs four arguments: value, field name, lowest and highest allowed value.
inline constexpr const char *SFieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char *SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char *SNotABlobField = "Field '%s' is not a blob field";
inline constexpr const char *SCircularDataLink = "Circular datalinks are not allowed";
// Raised when a bookmark string's length differs from the dataset's bookmark size.
inline constexpr const char *SInvalidBookmark = "Invalid bookmark";
inline constexpr const char *STooManyFields = "More values than fields";

}  // namespace host::dbconsts

#endif  // ZERK2_HOST_DB_DB_CONSTS_H
