#include <cstdio>

#include "tools/zsql/options.h"

int main() {
  std::fputs(zsql::usage().c_str(), stdout);
  return 0;
}
