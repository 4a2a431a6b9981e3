// Arbitrary text into the value parsers, and what they accept back out
// through the formatters.  The first byte picks a qualifier.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/ifxApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const int16_t kQuals[] = {TU_DTENCODE(TU_YEAR, TU_SECOND), TU_DTENCODE(TU_YEAR, TU_F5),
                                   TU_DTENCODE(TU_HOUR, TU_F3),     TU_DTENCODE(TU_MONTH, TU_DAY),
                                   TU_DTENCODE(TU_FRAC, TU_F2),     static_cast<int16_t>(data[0] * 257)};
  static const int16_t kIvQuals[] = {TU_IENCODE(3, TU_DAY, TU_SECOND), TU_IENCODE(9, TU_YEAR, TU_MONTH),
                                     TU_IENCODE(5, TU_DAY, TU_F5),     TU_IENCODE(2, TU_FRAC, TU_F3),
                                     TU_IENCODE(9, TU_MINUTE, TU_F1),  static_cast<int16_t>(data[0] * 131)};
  const size_t pick = data[0] % 6;
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const size_t split = text.find('\x01');
  const std::string first = text.substr(0, split);
  const std::string second = split == std::string::npos ? std::string() : text.substr(split + 1);
  char out[512];

  dec_t d;
  if (deccvasc(first.c_str(), static_cast<int>(first.size()), &d) == 0) {
    dectoasc(&d, out, 40, -1);
    dectoasc(&d, out, 8, data[0] % 10);
    double v;
    dectodbl(&d, &v);
    dec_t r;
    decmul(&d, &d, &r);
    decdiv(&r, &d, &r);
    decround(&r, data[0] % 40);
  }

  int32_t day;
  if (rstrdate(first.c_str(), &day) == 0) rdatestr(day, out);
  if (first.size() < 200 && rdefmtdate(&day, first.c_str(), second.c_str()) == 0) rfmtdate(day, "ddd mmm dd yyyy ww", out);
  if (first.size() < 100) rfmtdate(static_cast<int32_t>(size * 7919), first.c_str(), out);

  dtime_t dt{};
  dt.dt_qual = kQuals[pick];
  if (dtcvasc(first.c_str(), &dt) == 0) dttoasc(&dt, out);
  dt.dt_qual = kQuals[pick];
  if (dtcvfmtasc(first.c_str(), second.c_str(), &dt) == 0) dttofmtasc(&dt, out, sizeof out, second.c_str());
  dt.dt_qual = kQuals[pick];
  dtcurrent(&dt);
  dttofmtasc(&dt, out, sizeof out, first.c_str());

  intrvl_t iv{};
  iv.in_qual = kIvQuals[pick];
  if (incvasc(first.c_str(), &iv) == 0) intoasc(&iv, out);
  return 0;
}
