// IfxDB.h: the one header an application includes for the whole public API
// of the package.
//
//   #include "package/IfxDB.h"      (installed: <zerk2/package/IfxDB.h>)
//
// It gathers, in the namespace zerk2, the connection components
// (TCustomConnection, TIfxConnection, TIDatabase) and the package's
// exception EIfxException, the transaction guard Transaction; statements, cursors, row buffers, the
// row cache and blob streams (TIfxStatement, TIfxCursor, TIfxBufferList, TIfxBlobStream) with the
// value and type functions around them; the datasets (TIDataset, TIQuery, TITable) and the update
// object (TIUpdateSQL); and the package frame (Register, the palette bitmaps and the main icon).
// The client library's records, type codes and qualifier and precision functions (client/ifxApi.h,
// client/IfxConst.h) come with it, as do the host runtime and dataset framework the components are
// built on (namespace host).  Nothing of the package lands in the global
// namespace besides the client library's C entry points and records.
#ifndef ZERK2_PACKAGE_IFXDB_H
#define ZERK2_PACKAGE_IFXDB_H

#include "client/IfxConst.h"
#include "client/ifxApi.h"
#include "connection/custom_connection.h"
#include "connection/database.h"
#include "connection/ifx_connection.h"
#include "connection/ifx_exception.h"
#include "connection/transaction.h"
#include "dataset/ifx_dataset.h"
#include "dataset/ifx_query.h"
#include "dataset/ifx_table.h"
#include "dataset/ifx_update_sql.h"
#include "host/db/data_source.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/application.h"
#include "host/rtl/classes.h"
#include "host/rtl/form.h"
#include "package/registration.h"
#include "package/resources.h"
#include "statement/blob_stream.h"
#include "statement/buffer_list.h"
#include "statement/cursor.h"
#include "statement/sqlvar_buffer.h"
#include "statement/statement.h"
#include "statement/type_mapping.h"

#endif  // ZERK2_PACKAGE_IFXDB_H
