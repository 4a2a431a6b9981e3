// value.h: the runtime's value library in one include.
//
// decimal.h   dec_t arithmetic and text/number conversions
// date.h      DATE day numbers, DBDATE and mask texts
// qualifier.h DATETIME/INTERVAL qualifiers and their words
// datetime.h  dtime_t: fields, ANSI and %-format texts, extend, arithmetic
// interval.h  intrvl_t: counts, ANSI text, arithmetic
// settings.h  client settings (ifx_putenv) and their interpretation
// nulls.h     NULL forms and buffer sizes by type code
// errors.h    the status codes returned
#ifndef ZERK2_ESQL_VALUE_VALUE_H
#define ZERK2_ESQL_VALUE_VALUE_H

#include "esql/value/date.h"
#include "esql/value/datetime.h"
#include "esql/value/decimal.h"
#include "esql/value/errors.h"
#include "esql/value/interval.h"
#include "esql/value/nulls.h"
#include "esql/value/qualifier.h"
#include "esql/value/settings.h"

#endif
