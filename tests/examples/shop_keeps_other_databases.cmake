# Runs the shop example twice on a data home of its own that already holds
# a user's shop.db and a foreign file: both stay byte for byte as they were,
# the example's own database is made once and reused, and a file of the
# example's database name that is not a database stops it with an error
# instead of being replaced.
#   cmake -DSHOP=<example_shop> -DWORK=<scratch dir> -P shop_keeps_other_databases.cmake
file(REMOVE_RECURSE "${WORK}")
set(server "${WORK}/zerk2/default")
file(MAKE_DIRECTORY "${server}")
file(WRITE "${server}/shop.db" "a user's own shop database\n")
set(ENV{XDG_DATA_HOME} "${WORK}")
set(ENV{INFORMIXSERVER} "")
set(ENV{INFORMIXSQLHOSTS} "")
set(ENV{INFORMIXDIR} "")
set(ENV{DBPATH} "")

foreach(run first second)
  execute_process(COMMAND "${SHOP}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run} run failed (${rc}): ${out}${err}")
  endif()
  if(NOT out MATCHES "Pauli" OR NOT out MATCHES "\\(3 rows\\)")
    message(FATAL_ERROR "${run} run printed no report: ${out}")
  endif()
  file(READ "${server}/shop.db" kept)
  if(NOT kept STREQUAL "a user's own shop database\n")
    message(FATAL_ERROR "${run} run changed the user's shop.db")
  endif()
endforeach()
if(NOT out MATCHES "using database zerk2_example_shop")
  message(FATAL_ERROR "the second run did not reuse its database: ${out}")
endif()

file(REMOVE "${server}/zerk2_example_shop.db" "${server}/zerk2_example_shop.db-wal"
     "${server}/zerk2_example_shop.db-shm")
file(WRITE "${server}/zerk2_example_shop.db" "not a database\n")
execute_process(COMMAND "${SHOP}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ "${server}/zerk2_example_shop.db" kept)
if(rc EQUAL 0 OR NOT kept STREQUAL "not a database\n")
  message(FATAL_ERROR "a foreign file of the example's name was not left alone (${rc}): ${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
