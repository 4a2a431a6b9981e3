// Deep nesting built from the input: each byte opens one construct
// (parentheses, a call, NOT, a prefix minus, a subquery, a derived table,
// CASE) around the next, to any depth, with long operator chains in
// between.  Translation runs on a thread with a small stack: it must end in
// a translation or the server's error (too complex past the limit), never a
// crash, whatever the depth.
#include <pthread.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "esql/sql/translator.h"

namespace {

struct Construct {
  const char *open;
  const char *close;
};

constexpr Construct kConstructs[] = {
    {"(", ")"},
    {"abs(", ")"},
    {"not ", ""},
    {"- ", ""},
    {"(select ", " from systables where tabid = 1)"},
    {"nvl(", ", 0)"},
    {"case when 1 = 1 then ", " else 0 end"},
    {"1 + ", " + 1"},
    {"1 = 1 and ", ""},
    {"exists (select 1 from systables where tabid = ", ")"},
};

std::string build(const uint8_t *data, size_t size) {
  std::string head = "select ", tail;
  for (size_t i = 0; i < size; ++i) {
    const Construct &c = kConstructs[data[i] % std::size(kConstructs)];
    head += c.open;
    tail.insert(0, c.close);
    // The high bits lengthen the chain around this level.
    for (int k = 0; k < (data[i] >> 5); ++k) head += "1 + ";
  }
  return head + "1" + tail + " from systables where tabid = 1";
}

struct Job {
  std::string text;
};

void *translate_on_thread(void *arg) {
  static sqlite3 *db = [] {
    sqlite3 *d = nullptr;
    sqlite3_open(":memory:", &d);
    esql::sql::install_catalog(d);
    return d;
  }();
  esql::sql::CatalogReader reader(db);
  try {
    esql::sql::translate(static_cast<Job *>(arg)->text, reader, esql::sql::Settings{});
  } catch (const esql::sql::Error &e) {
    if (e.sqlcode >= 0) std::abort();
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Job job{build(data, size)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Sanitizer frames are several times larger than a release build's.
  pthread_attr_setstacksize(&attr, 4 * 1024 * 1024);
  pthread_t th;
  if (pthread_create(&th, &attr, &translate_on_thread, &job) != 0) std::abort();
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
