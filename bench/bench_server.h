// bench_server.h: what the benchmark programs share.
//
// A server directory of its own per process (so runs under callgrind may go
// at once), named "bench" in a sqlhosts file of its own, and the marker for
// the functions whose instructions count: every timed piece of work is one
// call of a function whose name starts with "measured_", so that
// `valgrind --tool=callgrind --toggle-collect='*measured_*'` counts that work
// and nothing around it (bench/callgrind.sh runs it that way).
#ifndef ZERK2_BENCH_BENCH_SERVER_H
#define ZERK2_BENCH_BENCH_SERVER_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/ifxApi.h"

#define ZERK2_MEASURED __attribute__((noinline))

namespace bench {

// Rows of the tables the programs fill, ZERK2_BENCH_ROWS or the default.
inline long long bench_rows(long long fallback) {
  const char *v = std::getenv("ZERK2_BENCH_ROWS");
  return v ? std::atoll(v) : fallback;
}

// Iterations of the benchmarks that run a fixed number of them:
// ZERK2_BENCH_ITERATIONS or the default.  A fixed count makes Google
// Benchmark run the work once, not in growing trial runs, so that a
// callgrind count divides by it.
inline long long bench_iterations(long long fallback) {
  const char *v = std::getenv("ZERK2_BENCH_ITERATIONS");
  return v ? std::atoll(v) : fallback;
}

class BenchServer {
 public:
  BenchServer() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zerk2_bench_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/srv");
    std::ofstream(dir_ + "/sqlhosts") << "bench onsqlite localhost " << dir_ << "/srv\n";
    ifx_putenv(("INFORMIXSQLHOSTS=" + dir_ + "/sqlhosts").c_str());
    ifx_putenv("INFORMIXSERVER=bench");
  }
  ~BenchServer() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchServer(const BenchServer &) = delete;
  BenchServer &operator=(const BenchServer &) = delete;

  // The server's folder: the sqlhosts file and the server directory srv/.
  const std::string &dir() const { return dir_; }
  // The file of database `name` on this server.
  std::string file(const std::string &name) const { return dir_ + "/srv/" + name + ".db"; }

 private:
  std::string dir_;
};

}  // namespace bench

#endif
