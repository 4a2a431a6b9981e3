// Number text independent of the C locale, over <charconv>.
#include <cmath>
#include <system_error>

#include "host/rtl/internal/number_text_p.h"

namespace host {

std::string print_double(double value, std::chars_format format, int precision) {
  // 17 significant digits, an exponent and a sign fit easily; fixed notation
  // of 1e308 with 18 decimals needs a little over 330.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

std::string print_double_exact(double value) {
  std::string text;
  for (int precision = 15; precision <= 17; ++precision) {
    text = print_double(value, std::chars_format::general, precision);
    double back = 0;
    if (!read_double(text, back) || back == value) break;
  }
  return text;
}

bool read_double(std::string_view text, double &value) {
  // from_chars takes no '+' before the number; strtod did.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!ok) return false;  // no "inf", "nan" or hexadecimal forms
  }
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace host
