// Internal: the three result writers behind make_writer.
#ifndef ZERK2_TOOLS_ZSQL_INTERNAL_WRITERS_P_H
#define ZERK2_TOOLS_ZSQL_INTERNAL_WRITERS_P_H

#include <memory>

#include "tools/zsql/result_writer.h"

namespace zsql::internal {

std::unique_ptr<ResultWriter> make_table_writer(Output &Out);
std::unique_ptr<ResultWriter> make_csv_writer(Output &Out);
std::unique_ptr<ResultWriter> make_json_writer(Output &Out);

}  // namespace zsql::internal

#endif  // ZERK2_TOOLS_ZSQL_INTERNAL_WRITERS_P_H
