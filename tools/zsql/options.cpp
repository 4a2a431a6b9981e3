/*
 * Reads the command line from left to right into an Options value, stopping at the first error,
 * and checks combinations once all words are known. A long option may carry its value after '=';
 * otherwise the take lambda consumes the next word. A word that is no option names the database,
 * and only one may be given. Nothing is printed or run here: the caller must look at the error
 * text first, which is empty on success.
 */
#include "tools/zsql/options.h"

namespace zsql {

OptionsParse parse_options(const std::vector<std::string> &Args) {
  OptionsParse r;
  Options &o = r.options;
  bool only_names = false;  // after "--"
  for (std::size_t i = 0; i < Args.size() && r.error.empty(); ++i) {
    std::string arg = Args[i];
    std::string value;
    bool has_value = false;
    // "--format=csv" is split into "--format" and "csv". Only the first '=' counts, so SQL after
    // --execute= may contain more of them. Short options are not split, so "-F=csv" ends up as an
    // unknown option; the size test leaves a bare "--" alone.
    if (!only_names && arg.rfind("--", 0) == 0 && arg.size() > 2) {
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_value = true;
      }
    }
    // The value of an option that takes one: after '=', or the next word.
    const auto take = [&](std::string &into) {
      if (has_value) {
        into = value;
      } else if (i + 1 < Args.size()) {
        // Advancing i here keeps the loop from reading the value again as an option. The word is
        // taken whatever it looks like, so "-e --help" makes "--help" the SQL text.
        into = Args[++i];
      } else {
        r.error = "option " + arg + " needs a value";
      }
    };
    // A lone "-" counts as a name, and after "--" so does a word like "-x".
    if (only_names || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!o.database.empty()) {
        r.error = "more than one database named: " + o.database + ", " + arg;
      } else {
        o.database = arg;
      }
    } else if (arg == "--") {
      only_names = true;
    } else if (arg == "-e" || arg == "--execute") {
      Options::Source s;
      take(s.text);
      // -e and -f share one list, which preserves their order on the command line.
      o.sources.push_back(s);
    } else if (arg == "-f" || arg == "--file") {
      Options::Source s;
      s.is_file = true;
      take(s.text);
      o.sources.push_back(s);
    } else if (arg == "-F" || arg == "--format") {
      std::string name;
      take(name);
      // When the value was missing, name is still empty; the test keeps that error from being
      // replaced by one about an unknown format.
      if (r.error.empty()) {
        if (auto f = parse_format(name))
          o.format = *f;
        else
          r.error = "unknown format " + name + " (table, csv or json)";
      }
    } else if (arg == "-s" || arg == "--server") {
      take(o.server);
    } else if (arg == "-c" || arg == "--create") {
      o.create = true;
    } else if (arg == "--drop") {
      o.drop = true;
    } else if (arg == "--demo") {
      o.demo = true;
    } else if (arg == "--no-pager") {
      o.pager = false;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      r.error = "unknown option " + arg + " (zsql --help lists them)";
    }
    // Catches a value given to a plain switch, as in "--create=yes". A new long option that takes
    // a value must be added to this list, or its '=' form is refused.
    if (has_value && r.error.empty() &&
        !(arg == "--execute" || arg == "--file" || arg == "--format" || arg == "--server"))
      r.error = "option " + arg + " takes no value";
  }
  // These checks wait for the end of the loop because options and name may come in either order:
  // "--create shop" and "shop --create" are equal.
  if (r.error.empty()) {
    if ((o.create || o.drop) && o.database.empty())
      r.error = std::string(o.create ? "--create" : "--drop") + " needs a database name";
    else if (o.create && o.drop)
      r.error = "--create and --drop exclude each other";
    else if (o.demo && (!o.database.empty() || o.create || o.drop))
      r.error = "--demo uses its own database; name none";
  }
  return r;
}

// Written by hand beside the branches of parse_options, so a new option needs a line here too.
std::string usage() {
  return "usage: zsql [options] [database]\n"
         "\n"
         "Runs Informix SQL on an embedded database: from -e and -f in the order given, else\n"
         "from standard input, or at a prompt when standard input is a terminal.\n"
         "\n"
         "  -e, --execute SQL   run SQL (statements end with ';'); may be repeated\n"
         "  -f, --file FILE     run the statements of FILE ('-' is standard input)\n"
         "  -F, --format FMT    result format: table (default), csv or json\n"
         "  -s, --server NAME   the server (default: INFORMIXSERVER, else the embedded\n"
         "                      default under $XDG_DATA_HOME/zerk2/)\n"
         "  -c, --create        create the database (with a transaction log) first\n"
         "      --drop          drop the database and leave\n"
         "      --demo          create the demo shop database once and run the tour\n"
         "      --no-pager      never stop a long result on a terminal\n"
         "  -h, --help          this text\n"
         "      --version       the version\n"
         "\n"
         "At the prompt \\help lists the meta commands.  Exit status: 0, 1 after a failed\n"
         "statement (the rest is not run), 2 for a bad command line.\n";
}

}  // namespace zsql
