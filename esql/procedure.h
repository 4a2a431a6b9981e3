// procedure.h: procedures that an application registers with the runtime.
//
// EXECUTE PROCEDURE name(args) runs a registered procedure: its arguments
// are evaluated by the database, handed to the body in their storage forms,
// and the rows the body returns come back through a cursor (statement type
// 56), described by the columns given at registration.
//
// Storage forms (see esql/README.md): CHAR/VARCHAR/DATETIME/TEXT as Text,
// SMALLINT/INTEGER/SERIAL/DATE (day number)/INTERVAL (unit count) as Integer,
// FLOAT/SMALLFLOAT and DECIMAL/MONEY as Real (or Text for a decimal with
// more than 15 digits), BYTE as Blob (bytes in `text`).
//
// Threading: registration is process-wide and thread-safe; a body may be
// called from any thread that executes the procedure, one call at a time
// per connection.  A body reports a failure by throwing ProcedureError.
#ifndef ZERK2_ESQL_PROCEDURE_H
#define ZERK2_ESQL_PROCEDURE_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace esql {

struct ProcedureValue {
  enum Kind { Null, Integer, Real, Text, Blob };
  Kind kind = Null;
  int64_t integer = 0;
  double real = 0;
  std::string text;

  static ProcedureValue null() { return {}; }
  static ProcedureValue of(int64_t v) {
    ProcedureValue p;
    p.kind = Integer;
    p.integer = v;
    return p;
  }
  static ProcedureValue of(double v) {
    ProcedureValue p;
    p.kind = Real;
    p.real = v;
    return p;
  }
  static ProcedureValue of(std::string v) {
    ProcedureValue p;
    p.kind = Text;
    p.text = std::move(v);
    return p;
  }
};

// A result column: Informix type code 0..16, its length / qualifier /
// precision word as DESCRIBE reports it, and its name.
struct ProcedureColumn {
  int16_t sqltype = 0;
  int32_t sqllen = 0;
  std::string name;
};

using ProcedureRow = std::vector<ProcedureValue>;
using ProcedureBody =
    std::function<std::vector<ProcedureRow>(const std::vector<ProcedureValue> &args)>;

// A failure of a procedure body, reported as sqlcode (negative) and sqlerrm.
struct ProcedureError : std::runtime_error {
  ProcedureError(int code, const std::string &text) : std::runtime_error(text), sqlcode(code) {}
  int sqlcode;
};

// Registers (or replaces) the procedure `name` (case-insensitive).
void register_procedure(const std::string &name, std::vector<ProcedureColumn> returns,
                        ProcedureBody body);
// Removes it; executing it afterwards fails with -674.
void unregister_procedure(const std::string &name);

}  // namespace esql

#endif
