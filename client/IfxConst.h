// IfxConst.h: constants and fixed texts shared by the package.
//
// Status labels name the client-library operation that failed; they end the
// text of an EIfxException in parentheses, so users grep their logs for them
// and they must not change.  The SQL texts are what the database component
// sends to the server for its connection settings.
//
// Append-friendly: each subsystem keeps its constants in a block of its own,
// and new blocks go at the end of the file.
#ifndef ZERK2_CLIENT_IFXCONST_H
#define ZERK2_CLIENT_IFXCONST_H

namespace zerk2 {

// ---- Connections and the database component ------------------------------

// The client library's message format for an error raised without an OnError
// handler: sqlcode, ISAM code, composed error text.
inline constexpr const char *kIfxErrorFormat = "SQL %d, ISAM: %d %s";

// Status labels of the connection-level operations.
inline constexpr const char *kLabelOpenDatabase = "Open Database";
inline constexpr const char *kLabelCloseDatabase = "Close Database";
inline constexpr const char *kLabelBeginTransaction = "Begin Transaction";
inline constexpr const char *kLabelCommitTransaction = "Commit Transaction";
inline constexpr const char *kLabelRollback = "Rollback";
inline constexpr const char *kLabelExecuteImmediate = "Execute Immediate: ";
inline constexpr const char *kLabelSetConnect = "SET CONNECT";
inline constexpr const char *kLabelSetDormant = "SET DORMANT";
inline constexpr const char *kLabelGetConnect = "GET CONNECT";
inline constexpr const char *kLabelReleaseConnect = "RELEASE CONNECT";

// Connection names are this prefix and eight upper-case hexadecimal digits.
inline constexpr const char *kConnectionNamePrefix = "Con";

// The client environment lives under HKEY_CURRENT_USER at this key.
inline constexpr const char *kRegistryEnvironmentKey = "SOFTWARE\\INFORMIX\\ENVIRONMENT";

// Width of the text fields of the client library's login record (without the
// terminating zero), and of the database name.
inline constexpr int kLoginFieldLength = 18;
inline constexpr int kLoginOptionsLength = 19;
inline constexpr int kDatabaseNameLength = 79;

// Fixed messages of the connection layer.
inline constexpr const char *kMsgLoginValueTooLong = "Login value %s is longer than %d characters";
inline constexpr const char *kMsgDatabaseNameTooLong = "Database name is longer than %d characters";
inline constexpr const char *kMsgNotConnected = "Connection is not connected (%s)";

// Settings statements sent when a database is opened or a setting changes.
inline constexpr const char *kSqlIsolationDirtyRead = "set isolation to dirty read;";
inline constexpr const char *kSqlIsolationRepeatableRead = "set isolation to repeatable read;";
inline constexpr const char *kSqlIsolationCommittedRead = "set isolation to committed read;";
inline constexpr const char *kSqlLockModeNotWait = "set lock mode to not wait;";
inline constexpr const char *kSqlLockModeWait = "set lock mode to wait %d;";
inline constexpr const char *kSqlExplainOn = "set explain on;";
inline constexpr const char *kSqlExplainOff = "set explain off;";
inline constexpr const char *kSqlOptimizationHigh = "set optimization high;";
inline constexpr const char *kSqlOptimizationLow = "set optimization low;";

// sqlcode of a SET CONNECTION naming a connection that another thread holds.
inline constexpr int kSqlConnectionInUse = -1802;

// ---- Statements, values and row buffers ----------------------------------

// Statement ids are this prefix and eight upper-case hexadecimal digits.
inline constexpr const char *kStatementNamePrefix = "P";

// Status labels of the statement operations; the statement text follows.
inline constexpr const char *kLabelPrepare = "Prepare: ";
inline constexpr const char *kLabelDescribe = "Describe Cursor: ";
inline constexpr const char *kLabelFreePrepare = "Free Prepare: ";
inline constexpr const char *kLabelExecute = "Execute: ";

// Fixed messages of statements, type mapping and value conversion.
inline constexpr const char *kMsgInvalidStatementType =
    "TIfxStatement.Execute: Invalid StatementType";
inline constexpr const char *kMsgIllegalSqlType = "Illegal SQL-Type: %d";
inline constexpr const char *kMsgIllegalFieldType = "Illegal FieldType";
inline constexpr const char *kMsgDateConversion = "Date Conversion Error";
inline constexpr const char *kMsgDatetimeConversion = "Datetime Conversion Error";
inline constexpr const char *kMsgIntervalConversion = "Interval Conversion Error";
inline constexpr const char *kMsgBlobNotAllowed = "SQL-Type SQLBYTES or SQLTEXT not allowed here";

// Statement types from describe that need a cursor: a SELECT returning rows
// and EXECUTE PROCEDURE.
inline constexpr int kStatementTypeSelect = 0;
inline constexpr int kStatementTypeExecProcedure = 56;

// ---- Cursors and blob streams ---------------------------------------------

// Cursor names are this prefix and eight upper-case hexadecimal digits.
inline constexpr const char *kCursorNamePrefix = "C";

// Status labels of the cursor operations; those ending in ": " are followed
// by the statement text.
inline constexpr const char *kLabelLocateCursor = "Locate Cursor";
inline constexpr const char *kLabelDeclareCursor = "Declare Dynamic Cursor";
inline constexpr const char *kLabelFreeCursor = "Free Cursor";
inline constexpr const char *kLabelOpenCursor = "Open Cursor: ";
inline constexpr const char *kLabelCloseCursor = "Close Cursor: ";
inline constexpr const char *kLabelFetchCursor = "Fetch Cursor: ";

// Fixed messages of cursors and blob streams.
inline constexpr const char *kMsgCursorInvalidStatementType =
    "TIfxCursor.Open: Invalid StatementType";
inline constexpr const char *kMsgNotPrepared = "SQL-Statement not prepared: %s";
inline constexpr const char *kMsgNoRowCache =
    "TIfxCursor.%s: No row cache (the cursor is not open or is a scroll cursor)";
inline constexpr const char *kMsgIllegalBlobFieldType = "Illegal Blob-Fieldtype";
inline constexpr const char *kMsgIllegalBlobStreamMode = "Illegal BlobStream Mode";
// What a dataset reports when CreateBlobStream gave it no stream.
inline constexpr const char *kMsgNoBlobStream = "Blob stream could not be created";

// Declaration flags of the cursor types.
inline constexpr int kCursorFlagsNormal = 0;
inline constexpr int kCursorFlagsHold = 4096;
inline constexpr int kCursorFlagsScroll = 32;

}  // namespace zerk2

#endif  // ZERK2_CLIENT_IFXCONST_H
