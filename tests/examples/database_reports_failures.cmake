# The database example on a data home where no server directory can be made
# (a file stands where the directory would go): it prints the library's
# error and ends with status 1, never with an uncaught exception.
#   cmake -DEXAMPLE=<example_database> -DWORK=<scratch dir> -P database_reports_failures.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/home" "a file, not a folder\n")
set(ENV{XDG_DATA_HOME} "${WORK}/home")
set(ENV{INFORMIXSERVER} "")
set(ENV{INFORMIXSQLHOSTS} "")
set(ENV{DBPATH} "")
execute_process(COMMAND "${EXAMPLE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "exit status ${rc}, not 1: ${out}${err}")
endif()
if(NOT err MATCHES "^example_database: SQL -908" OR err MATCHES "terminate")
  message(FATAL_ERROR "no library error on stderr: ${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
