// The pipe-delimited unload format of Informix tools, both ways.
//
// One row per record; every field is followed by the delimiter ('|' unless
// chosen otherwise), so a record ends with the delimiter and a line break.
// NULL is an empty field; an empty (non-NULL) text is a backslash followed by
// a blank.  A backslash, the delimiter and a line break inside a value are
// written with a backslash before them, so values may hold any of them.
//
// The reader takes records from a C stream through a buffer of its own and
// counts lines, so that an error can name the line its record starts on.
// It does not own the stream.  One thread at a time.
#ifndef ZERK2_TOOLS_ZSQL_UNLOAD_FORMAT_H
#define ZERK2_TOOLS_ZSQL_UNLOAD_FORMAT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zsql/row.h"

namespace zsql {

inline constexpr char kDefaultDelimiter = '|';

// Whether Delimiter may separate fields: not a line break, a backslash, a
// blank or a hexadecimal digit (those carry meaning inside fields).
bool valid_delimiter(char Delimiter);

// Appends one field and its delimiter to Out.
void append_unload_field(std::string &Out, std::string_view Value, char Delimiter);
inline void append_unload_null(std::string &Out, char Delimiter) { Out += Delimiter; }

class UnloadReader {
 public:
  UnloadReader(std::FILE *In, char Delimiter);

  // Reads the next record into Fields (resized to the record's field count);
  // false at the end of the input.  A record's last field may lack its
  // delimiter, and the last record its line break.
  bool next(std::vector<FieldText> &Fields);
  // The line the last record read starts on (from 1).
  std::int64_t line() const { return record_line_; }
  // Bytes consumed so far (for progress).
  std::int64_t offset() const { return consumed_; }
  // Whether reading failed (an error of the stream, not the end).
  bool failed() const { return failed_; }

 private:
  bool fill();

  std::FILE *in_;
  char delimiter_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::int64_t line_ = 1;
  std::int64_t record_line_ = 0;
  std::int64_t consumed_ = 0;
  bool failed_ = false;
};

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_UNLOAD_FORMAT_H
