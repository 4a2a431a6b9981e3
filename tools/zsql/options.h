// The command line: zsql [options] [database].
#ifndef ZERK2_TOOLS_ZSQL_OPTIONS_H
#define ZERK2_TOOLS_ZSQL_OPTIONS_H

#include <string>
#include <vector>

#include "tools/zsql/result_writer.h"

namespace zsql {

struct Options {
  std::string database;
  std::string server;  // empty: INFORMIXSERVER, else the embedded default
  // -e texts and -f files, in the order given.
  struct Source {
    bool is_file = false;
    std::string text;  // SQL, or a file name ("-" is standard input)
  };
  std::vector<Source> sources;
  Format format = Format::Table;
  bool create = false;
  bool drop = false;
  bool demo = false;
  bool pager = true;
  bool help = false;
  bool version = false;
};

struct OptionsParse {
  Options options;
  std::string error;  // empty when the command line is good
};

OptionsParse parse_options(const std::vector<std::string> &Args);

std::string usage();

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_OPTIONS_H
