// CSV as RFC 4180 has it: a header line, then one line per row; a field is
// quoted (with its quotes doubled) only when it holds a comma, a quote or a
// line break, or would lose leading or trailing blanks in a reader.
#include <string>

#include "tools/zsql/internal/writers_p.h"

namespace zsql::internal {

namespace {

void append_csv(std::string &out, std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') {
      quote = true;
      break;
    }
  if (!quote) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

class CsvWriter final : public ResultWriter {
 public:
  explicit CsvWriter(Output &Out) : out_(Out) {}

  void begin(const std::vector<Column> &Columns) override {
    line_.clear();
    for (std::size_t i = 0; i < Columns.size(); ++i) {
      if (i) line_ += ',';
      append_csv(line_, Columns[i].name);
    }
    line_ += '\n';
    out_.write(line_);
  }

  void row(const RowText &Values) override {
    line_.clear();
    for (std::size_t i = 0; i < Values.size(); ++i) {
      if (i) line_ += ',';
      if (!Values[i].null) append_csv(line_, Values[i].text);
    }
    line_ += '\n';
    out_.write(line_);
  }

  void end() override {}

 private:
  Output &out_;
  std::string line_;
};

}  // namespace

std::unique_ptr<ResultWriter> make_csv_writer(Output &Out) {
  return std::make_unique<CsvWriter>(Out);
}

}  // namespace zsql::internal
