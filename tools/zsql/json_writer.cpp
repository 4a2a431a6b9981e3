// JSON: an array with one object per row, each on a line of its own, so a
// long result streams and line tools can still cut it.
#include <cstdio>
#include <string>

#include "tools/zsql/internal/writers_p.h"

namespace zsql::internal {

namespace {

void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[16];
          std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Whether text is a number as JSON writes one (no blanks, no leading '+',
// no "inf" or "nan", no leading zeros before other digits).
bool json_number(std::string_view t) {
  // One pass from left to right, each part moving i on: "-0.50e3" reaches the end and passes.
  // "007" fails because three digits start with 0, "1." because no digit follows the point, and
  // "12 " because i stops at 2 of 3.
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  const std::size_t int_start = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const std::size_t int_len = i - int_start;
  if (int_len == 0 || (int_len > 1 && t[int_start] == '0')) return false;
  if (i < t.size() && t[i] == '.') {
    const std::size_t frac = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == frac) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t exp = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == exp) return false;
  }
  return i == t.size();
}

class JsonWriter final : public ResultWriter {
 public:
  explicit JsonWriter(Output &Out) : out_(Out) {}

  void begin(const std::vector<Column> &Columns) override {
    columns_ = Columns;
    // The keys are escaped once here, colon included, so that row only has to append them.
    keys_.clear();
    for (const Column &c : Columns) {
      std::string key;
      append_json_string(key, c.name);
      keys_.push_back(key + ':');
    }
    first_ = true;
    out_.write("[");
  }

  void row(const RowText &Values) override {
    // The comma goes in front of a row rather than after it, since nothing here knows whether
    // another row will follow.
    line_.assign(first_ ? "\n{" : ",\n{");
    first_ = false;
    for (std::size_t i = 0; i < Values.size() && i < keys_.size(); ++i) {
      if (i) line_ += ',';
      line_ += keys_[i];
      const FieldText &v = Values[i];
      // A value of a Number column that JSON would not accept as a number, such as ".5", falls
      // through to a quoted string, so the array stays parseable.
      if (v.null)
        line_ += "null";
      else if (columns_[i].kind == ColumnKind::Number && json_number(v.text))
        line_ += v.text;
      else
        append_json_string(line_, v.text);
    }
    line_ += '}';
    out_.write(line_);
  }

  // With no rows the closing bracket directly follows the opening one, giving "[]" on one line.
  void end() override { out_.write(first_ ? "]\n" : "\n]\n"); }

 private:
  Output &out_;
  std::vector<Column> columns_;
  std::vector<std::string> keys_;
  std::string line_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<ResultWriter> make_json_writer(Output &Out) {
  return std::make_unique<JsonWriter>(Out);
}

}  // namespace zsql::internal
