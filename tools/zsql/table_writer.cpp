// The aligned table: column names, a rule, one line per row, numbers to the
// right, and the row count.  Line breaks and tabs inside values are shown
// as \n and \t so that every row stays on one line.
#include <algorithm>
#include <string>

#include "tools/zsql/internal/writers_p.h"

namespace zsql::internal {

namespace {

// Characters on the screen: UTF-8 continuation bytes take no room.
std::size_t display_width(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

class TableWriter final : public ResultWriter {
 public:
  explicit TableWriter(Output &Out) : out_(Out) {}

  void begin(const std::vector<Column> &Columns) override {
    columns_ = Columns;
    widths_.assign(Columns.size(), 0);
    for (std::size_t i = 0; i < Columns.size(); ++i) widths_[i] = display_width(Columns[i].name);
    sample_.clear();
    rows_ = 0;
    started_ = false;
  }

  void row(const RowText &Values) override {
    ++rows_;
    if (!started_) {
      std::vector<std::string> cells;
      for (std::size_t i = 0; i < Values.size() && i < widths_.size(); ++i) {
        cells.push_back(Values[i].null ? std::string() : visible(Values[i].text));
        widths_[i] = std::max(widths_[i], display_width(cells.back()));
      }
      sample_.push_back(std::move(cells));
      if (sample_.size() >= static_cast<std::size_t>(kTableSample)) start();
      return;
    }
    line_.clear();
    for (std::size_t i = 0; i < Values.size() && i < widths_.size(); ++i)
      cell(i, Values[i].null ? std::string_view() : std::string_view(Values[i].text), true);
    end_line();
    out_.write(line_);
  }

  void end() override {
    if (!started_) start();
    out_.write("(" + std::to_string(rows_) + (rows_ == 1 ? " row)\n" : " rows)\n"));
  }

 private:
  void start() {
    started_ = true;
    line_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i) line_ += " | ";
      pad(columns_[i].name, widths_[i], columns_[i].kind == ColumnKind::Number,
          i + 1 == columns_.size());
    }
    end_line();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i) line_ += "-+-";
      line_.append(widths_[i], '-');
    }
    line_ += '\n';
    out_.write(line_);
    for (const auto &cells : sample_) {
      line_.clear();
      for (std::size_t i = 0; i < cells.size(); ++i) cell(i, cells[i], false);
      end_line();
      out_.write(line_);
    }
    sample_.clear();
    sample_.shrink_to_fit();
  }

  // No trailing blanks (an empty last cell leaves its separator's blank).
  void end_line() {
    while (!line_.empty() && line_.back() == ' ') line_.pop_back();
    line_ += '\n';
  }

  void cell(std::size_t i, std::string_view text, bool raw) {
    if (i) line_ += " | ";
    const bool right = columns_[i].kind == ColumnKind::Number;
    const bool last = i + 1 == columns_.size();
    if (raw) {
      const std::string shown = visible(text);
      pad(shown, widths_[i], right, last);
    } else {
      pad(text, widths_[i], right, last);
    }
  }

  // The last column is not padded on the right: no trailing blanks.
  void pad(std::string_view text, std::size_t width, bool right, bool last) {
    const std::size_t w = display_width(text);
    const std::size_t fill = w < width && !(last && text.empty()) ? width - w : 0;
    if (right) line_.append(fill, ' ');
    line_.append(text);
    if (!right && !last) line_.append(fill, ' ');
  }

  Output &out_;
  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;
  std::vector<std::vector<std::string>> sample_;
  std::string line_;
  long long rows_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<ResultWriter> make_table_writer(Output &Out) {
  return std::make_unique<TableWriter>(Out);
}

}  // namespace zsql::internal
