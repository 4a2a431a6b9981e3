// The calendar of TDateTime and TTimeStamp: day numbers, dates and times of
// day, over <chrono>'s proleptic Gregorian calendar.
#include <chrono>
#include <cmath>
#include <ctime>

#include "host/rtl/datetime.h"
#include "host/rtl/exception.h"

namespace host {

namespace {

namespace ch = std::chrono;

// TTimeStamp.Date 1 is 1 January 0001.
constexpr ch::sys_days kDayOne{ch::year{1} / ch::January / 1};

// Stamps count from 1, so the offset from kDayOne is date - 1: stamp 1 is kDayOne itself and stamp
// 693594 is 30 December 1899.
ch::sys_days day_of_stamp(std::int64_t date) { return kDayOne + ch::days{date - 1}; }

}  // namespace

// The whole part keeps its sign and the fraction loses it, since the time counts forwards on both
// sides of zero. -1.25 splits into day -1 and 0.25, giving Date 693593 and Time 21600000.
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  double whole = std::trunc(DateTime);
  double frac = std::fabs(DateTime - whole);
  auto ms = static_cast<std::int64_t>(std::llround(frac * MSecsPerDay));
  auto days = static_cast<std::int64_t>(whole);
  // Rounding can reach a full day: a fraction of 0.9999999999 gives 86400000 ms. Carrying it into
  // the next day keeps Time within 0..MSecsPerDay-1, which TimeStampToDateTime insists on.
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++days;
  }
  TTimeStamp ts;
  ts.Time = static_cast<std::int32_t>(ms);
  ts.Date = static_cast<std::int32_t>(days + DateDelta);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp &TimeStamp) {
  if (TimeStamp.Time < 0 || TimeStamp.Time >= MSecsPerDay) {
    throw EConvertError("Invalid argument to time encode");
  }
  if (TimeStamp.Date <= 0) throw EConvertError("Invalid argument to date encode");
  double days = static_cast<double>(TimeStamp.Date) - DateDelta;
  double t = static_cast<double>(TimeStamp.Time) / MSecsPerDay;
  // Before day zero the time has to move the value away from zero. Day -1 at 06:00 becomes -1 -
  // 0.25 = -1.25; adding would give -0.75, which reads back as 18:00 on day zero.
  return days >= 0 ? days + t : days - t;
}

// The product is formed in double because it outgrows 32 bits: 693594 days are about 6e13 ms,
// still below 2^53 and so exact.
double TimeStampToMSecs(const TTimeStamp &TimeStamp) {
  return static_cast<double>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

TTimeStamp MSecsToTimeStamp(double MSecs) {
  TTimeStamp ts;
  // floor, not truncation, keeps Time from going negative: -1 ms becomes Date -1 and Time
  // 86399999.
  ts.Date = static_cast<std::int32_t>(std::floor(MSecs / MSecsPerDay));
  ts.Time = static_cast<std::int32_t>(MSecs - static_cast<double>(ts.Date) * MSecsPerDay);
  return ts;
}

bool IsLeapYear(int Year) { return ch::year{Year}.is_leap(); }

int DaysInMonth(int Year, int Month) {
  // A month out of range yields 0 days instead of an exception.
  if (Month < 1 || Month > 12) return 0;
  const ch::year_month_day_last last{ch::year{Year},
                                     ch::month_day_last{ch::month{static_cast<unsigned>(Month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Date is assigned only on success, so a caller's value survives a refusal.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
  const ch::year_month_day ymd{ch::year{Year}, ch::month{static_cast<unsigned>(Month)},
                               ch::day{static_cast<unsigned>(Day)}};
  // Refuses days the month lacks, such as 31 April or 29 February 2023.
  if (!ymd.ok()) return false;
  // Same numbering as TTimeStamp.Date; 1 January 1900 is stamp 693596, less DateDelta 2.
  const std::int64_t stamp = (ch::sys_days{ymd} - kDayOne).count() + 1;
  Date = static_cast<double>(stamp - DateDelta);
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Time) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
      MSec > 999) {
    return false;
  }
  // The largest accepted time, 23:59:59.999, is 86399999 ms: it fits an int and the quotient stays
  // below 1, so it never spills into the day.
  Time = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime d = 0;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime t = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t))
    throw EConvertError("Invalid argument to time encode");
  return t;
}

// Goes through DateTimeToTimeStamp, as DecodeTime does, so that both see the same rounding and a
// time rounded up to midnight shows with the next day's date.
void DecodeDate(TDateTime Date, int &Year, int &Month, int &Day) {
  const std::int32_t stamp = DateTimeToTimeStamp(Date).Date;
  // Days before 1 January 0001 are reported as 0/0/0, not as an error.
  if (stamp < 1) {
    Year = Month = Day = 0;
    return;
  }
  const ch::year_month_day ymd{day_of_stamp(stamp)};
  Year = static_cast<int>(ymd.year());
  Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(TDateTime Time, int &Hour, int &Min, int &Sec, int &MSec) {
  std::int32_t ms = DateTimeToTimeStamp(Time).Time;
  Hour = ms / 3600000;
  ms %= 3600000;
  Min = ms / 60000;
  ms %= 60000;
  Sec = ms / 1000;
  MSec = ms % 1000;
}

int DayOfWeek(TDateTime Date) {
  // c_encoding counts from Sunday = 0. Day zero, 30 December 1899, was a Saturday and gives 6 + 1
  // = 7.
  return static_cast<int>(ch::weekday{day_of_stamp(DateTimeToTimeStamp(Date).Date)}.c_encoding()) +
         1;
}

TDateTime Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Taken from the same clock reading as the seconds, so the two cannot straddle a tick.
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // One reading serves both terms; a second call to Now could fall on the other side of midnight.
  TDateTime n = Now();
  return n - std::trunc(n);
}

}  // namespace host
