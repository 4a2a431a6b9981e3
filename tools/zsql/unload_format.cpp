/*
 * Writing and reading mirror each other: the writer puts a backslash before special characters,
 * and the reader drops it and keeps the character after it. The reader pulls blocks through fill()
 * and assembles fields in next(), whose counters outlive a refill, so a field or an escape may
 * straddle two blocks. The caller's Fields are reused from record to record, so each text is
 * cleared before it is filled.
 */
#include "tools/zsql/unload_format.h"

#include <cctype>

namespace zsql {

namespace {
constexpr std::size_t kReadBlock = 1 << 16;
}

bool valid_delimiter(char Delimiter) {
  return Delimiter != '\n' && Delimiter != '\r' && Delimiter != '\\' && Delimiter != ' ' &&
         Delimiter != '\0' && !std::isxdigit(static_cast<unsigned char>(Delimiter));
}

void append_unload_field(std::string &Out, std::string_view Value, char Delimiter) {
  if (Value.empty()) {
    Out += "\\ ";
  } else {
    std::size_t from = 0;
    for (std::size_t i = 0; i < Value.size(); ++i) {
      const char c = Value[i];
      if (c == '\\' || c == '\n' || c == Delimiter) {
        Out.append(Value.data() + from, i - from);
        Out += '\\';
        // The special character itself opens the next run, so a|b goes out as a, a backslash, then
        // |b.
        from = i;
      }
    }
    Out.append(Value.data() + from, Value.size() - from);
  }
  Out += Delimiter;
}

UnloadReader::UnloadReader(std::FILE *In, char Delimiter)
    : in_(In), delimiter_(Delimiter), buffer_(kReadBlock) {}

bool UnloadReader::fill() {
  // Refilling overwrites the buffer, so it waits until every byte is consumed.
  if (pos_ < end_) return true;
  if (failed_ || !in_) return false;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
  pos_ = 0;
  if (end_ == 0 && std::ferror(in_)) failed_ = true;
  return end_ > 0;
}

bool UnloadReader::next(std::vector<FieldText> &Fields) {
  std::size_t count = 0;  // fields completed
  std::size_t raw = 0;    // characters of the field being read, as written
  bool blank_escape = false;
  auto field = [&]() -> FieldText & {
    if (Fields.size() <= count) Fields.resize(count + 1);
    return Fields[count];
  };
  auto end_field = [&] {
    FieldText &f = field();
    // raw counts the backslash too: || gives 0 and NULL, while an escaped blank gives 2 and is not
    // NULL.
    f.null = raw == 0;
    // "\ " alone is the empty text; elsewhere an escaped blank is a blank.
    if (blank_escape && raw == 2) f.text.clear();
    ++count;
    raw = 0;
    blank_escape = false;
    if (Fields.size() > count) Fields[count].text.clear();
  };
  if (!Fields.empty()) Fields[0].text.clear();
  record_line_ = line_;
  while (fill()) {
    const char c = buffer_[pos_++];
    ++consumed_;
    if (c == '\\') {
      // A backslash that ends the input has nothing to escape and stays as text.
      if (!fill()) {
        field().text += c;
        ++raw;
        break;
      }
      const char escaped = buffer_[pos_++];
      ++consumed_;
      // Only line_ moves here; record_line_ keeps the record's first line.
      if (escaped == '\n') ++line_;
      if (raw == 0 && escaped == ' ') blank_escape = true;
      field().text += escaped;
      raw += 2;
    } else if (c == delimiter_) {
      end_field();
    } else if (c == '\n') {
      ++line_;
      // After a|b this closes b; after a| raw is 0, so no extra NULL field appears.
      if (raw > 0) end_field();
      if (count > 0) {
        Fields.resize(count);
        return true;
      }
      record_line_ = line_;  // a blank line holds no record
    } else {
      // The run of plain characters up to the next one that means something
      // goes in at once.
      std::size_t stop = pos_;
      while (stop < end_) {
        const char d = buffer_[stop];
        if (d == '\\' || d == '\n' || d == delimiter_) break;
        ++stop;
      }
      std::string &text = field().text;
      text += c;
      text.append(buffer_.data() + pos_, stop - pos_);
      raw += 1 + (stop - pos_);
      consumed_ += static_cast<std::int64_t>(stop - pos_);
      pos_ = stop;
    }
  }
  if (raw > 0) end_field();
  Fields.resize(count);
  return count > 0;
}

}  // namespace zsql
