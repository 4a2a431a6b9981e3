/*
 * Hands the four components' class descriptions to the host palette in one call.
 */
#include "package/registration.h"

#include "connection/database.h"
#include "dataset/ifx_query.h"
#include "dataset/ifx_table.h"
#include "dataset/ifx_update_sql.h"
#include "host/rtl/classes.h"

namespace zerk2 {

void Register() {
  // The list holds addresses, so StaticClassInfo must return a reference, not a temporary.
  host::RegisterComponents(kPalettePage,
                           {&TIDatabase::StaticClassInfo(), &TIQuery::StaticClassInfo(),
                            &TITable::StaticClassInfo(), &TIUpdateSQL::StaticClassInfo()});
}

}  // namespace zerk2
