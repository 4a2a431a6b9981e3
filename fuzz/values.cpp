// Arbitrary text into the value parsers, what they accept back out through
// the formatters, and the round trips that must hold: a text a formatter
// wrote reads back as the same value.  The first byte picks qualifiers,
// places and settings; the rest is split at the first \x01 into a text and
// a mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/ifxApi.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void decimals(const std::string &text, uint8_t pick) {
  dec_t d;
  if (deccvasc(text.c_str(), static_cast<int>(text.size()), &d) != 0) return;
  char out[512];
  // The plain form of every value fits in 200 characters and reads back equal.
  std::memset(out, 0, sizeof out);
  require(dectoasc(&d, out, 200, -1) == 0);
  out[200] = '\0';
  dec_t back;
  require(deccvasc(out, -1, &back) == 0);
  require(deccmp(&d, &back) == 0);
  dectoasc(&d, out, 8, pick % 10);
  dectoasc(&d, out, 1 + pick % 7, -1);
  double v;
  dectodbl(&d, &v);
  dec_t sum, diff, product, quotient;
  if (decadd(&d, &back, &sum) == 0 && decsub(&sum, &d, &diff) == 0) {
    (void)deccmp(&diff, &d);  // rounding may differ; only no crash here
  }
  decmul(&d, &d, &product);
  if (decdiv(&product, &d, &quotient) == 0) dectrunc(&quotient, pick % 40);
  dec_t rounded = d;
  decround(&rounded, pick % 40 - 5);
  int i;
  int32_t l;
  dectoint(&d, &i);
  dectolong(&d, &l);
}

void dates(const std::string &text, const std::string &mask, uint8_t pick, size_t size) {
  static const char *kDbdates[] = {"MDY4/", "DMY2-", "Y4MD0", "Y2DM.", "MDY4*", "XY"};
  static const char *kCenturies[] = {"R", "P", "F", "C"};
  const std::string dbdate = std::string("DBDATE=") + kDbdates[pick % 6];
  const std::string century = std::string("DBCENTURY=") + kCenturies[(pick / 6) % 4];
  ifx_putenv(dbdate.c_str());
  ifx_putenv(century.c_str());
  // A few GL_DATE masks only: every text ever set stays allocated (the
  // answers of ifx_getenv never dangle), so arbitrary ones would pile up.
  static const char *kGlDates[] = {"GL_DATE=%d.%m.%Y", "GL_DATE=%b %e %y", "GL_DATE=%A %d %B %Y",
                                   "GL_DATE=%y%m%d"};
  const bool gl = pick % 5 == 0;
  if (gl) {
    ifx_putenv("DBDATE=");
    ifx_putenv(kGlDates[(pick / 5) % 4]);
  }
  char out[512];
  int32_t day;
  if (rstrdate(text.c_str(), &day) == 0 && rdatestr(day, out) == 0 && !gl) {
    // What DBDATE writes it reads back, with four-digit years always.
    if (pick % 6 != 1 && pick % 6 != 3) {
      int32_t back;
      require(rstrdate(out, &back) == 0 && back == day);
    }
  }
  if (gl) ifx_putenv("GL_DATE=");
  if (text.size() < 200 && rdefmtdate(&day, text.c_str(), mask.c_str()) == 0) {
    rfmtdate(day, "ddd mmm dd yyyy ww", out);
    int32_t back;
    require(rfmtdate(day, "dd.mm.yyyy", out) == 0 && rdefmtdate(&back, "dd.mm.yyyy", out) == 0 &&
            back == day);
  }
  if (text.size() < 100) rfmtdate(static_cast<int32_t>(size * 7919) - 700000, text.c_str(), out);
  int16_t mdy[3];
  if (rjulmdy(static_cast<int32_t>(size * 104729) - 700000, mdy) == 0) {
    int32_t back;
    require(rmdyjul(mdy, &back) == 0);
  }
}

void datetimes(const std::string &text, const std::string &mask, uint8_t pick) {
  const int16_t quals[] = {TU_DTENCODE(TU_YEAR, TU_SECOND), TU_DTENCODE(TU_YEAR, TU_F5),
                           TU_DTENCODE(TU_HOUR, TU_F3),     TU_DTENCODE(TU_MONTH, TU_DAY),
                           TU_DTENCODE(TU_FRAC, TU_F2),     static_cast<int16_t>(pick * 257)};
  const int16_t qual = quals[pick % 6];
  char out[512];
  dtime_t dt{};
  dt.dt_qual = qual;
  if (dtcvasc(text.c_str(), &dt) == 0 && dttoasc(&dt, out) == 0) {
    dtime_t back{};
    back.dt_qual = qual;
    require(dtcvasc(out, &back) == 0);
    require(std::memcmp(&back.dt_dec, &dt.dt_dec, sizeof dt.dt_dec) == 0);
    dtime_t wide{};
    wide.dt_qual = TU_DTENCODE(TU_YEAR, TU_F5);
    dtextend(&dt, &wide);
  }
  dt = dtime_t{};
  dt.dt_qual = qual;
  const char *fmt = mask.empty() && pick % 2 ? nullptr : mask.c_str();
  if (dtcvfmtasc(text.c_str(), fmt, &dt) == 0) dttofmtasc(&dt, out, sizeof out, fmt);
  dt = dtime_t{};
  dt.dt_qual = qual;
  dtcurrent(&dt);
  dttofmtasc(&dt, out, sizeof out, text.c_str());
  dttofmtasc(&dt, out, 1 + pick % 30, text.c_str());
}

void intervals(const std::string &text, uint8_t pick) {
  const int16_t quals[] = {TU_IENCODE(3, TU_DAY, TU_SECOND), TU_IENCODE(9, TU_YEAR, TU_MONTH),
                           TU_IENCODE(5, TU_DAY, TU_F5),     TU_IENCODE(2, TU_FRAC, TU_F3),
                           TU_IENCODE(9, TU_MINUTE, TU_F1),  static_cast<int16_t>(pick * 131)};
  const int16_t qual = quals[pick % 6];
  intrvl_t iv{};
  iv.in_qual = qual;
  char out[512];
  if (incvasc(text.c_str(), &iv) == 0 && intoasc(&iv, out) == 0) {
    intrvl_t back{};
    back.in_qual = qual;
    require(incvasc(out, &back) == 0);
    require(risnull(CINVTYPE, reinterpret_cast<char *>(&iv)) ==
            risnull(CINVTYPE, reinterpret_cast<char *>(&back)));
    if (!risnull(CINVTYPE, reinterpret_cast<char *>(&iv)))
      require(std::memcmp(&back.in_dec, &iv.in_dec, sizeof iv.in_dec) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string all(reinterpret_cast<const char *>(data + 1), size - 1);
  const size_t split = all.find('\x01');
  // The C entry points read zero-terminated texts: cut at the first zero.
  std::string text = all.substr(0, split);
  std::string mask = split == std::string::npos ? std::string() : all.substr(split + 1);
  text = text.substr(0, text.find('\0'));
  mask = mask.substr(0, mask.find('\0'));

  decimals(text, pick);
  dates(text, mask, pick, size);
  datetimes(text, mask, pick);
  intervals(text, pick);
  return 0;
}
