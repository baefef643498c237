# ctest fixtures for the network test beds (scripts/testbed), usable from the native and the Windows
# tree alike. Network tests are shared out over a pool of beds, so that tests on different beds run
# side by side (ctest -j) while those on one bed take turns. The beds' names come from the
# environment variable CORVANE_TESTBED at test time (scripts/test exports a unique one per tree and
# run; without it the base is "cvbed"): bed i of the pool is called <base>b<i>.
#
#   CORVANE_TESTBED_POOL (cache)
#       how many beds the tree's network tests are shared out over; 6 by default.
#
#   corvane_add_testbed_fixture()
#       adds the tests testbed_up and testbed_down, the setup and cleanup of fixture "testbed":
#       every bed of the pool, each with two appliance namespaces. Safe to call more than once,
#       from any directory: the pair is defined once for the whole tree.
#
#   corvane_add_network_test(NAME name COMMAND cmd [args...] [LABELS l...] [TIMEOUT seconds]
#                            [BED index])
#       runs the command inside the desk namespace of one bed of the pool, with CORVANE_TESTBED
#       set to that bed's name. The beds are dealt out in turn unless BED names one; tests on one
#       bed never run at the same time as one another.
#
#   corvane_reserve_testbeds(count)
#       keeps beds 0 to count-1 out of the dealing, for tests that name them with BED (the longest,
#       so that no short test waits behind them). Call it before adding network tests.

set(CORVANE_TESTBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/testbed")
get_filename_component(CORVANE_TESTBED_SCRIPT "${CORVANE_TESTBED_SCRIPT}" ABSOLUTE)
set(CORVANE_TESTBED_POOL 6 CACHE STRING "How many test beds the network tests are shared out over")

# The locks of every bed of the pool.
function(corvane_testbed_locks result)
  math(EXPR last "${CORVANE_TESTBED_POOL} - 1")
  set(locks)
  foreach(index RANGE ${last})
    list(APPEND locks corvane_testbed_${index})
  endforeach()
  set(${result} ${locks} PARENT_SCOPE)
endfunction()

function(corvane_add_testbed_fixture)
  # Tests belong to their directory but fixtures are global by name: define the pair once only,
  # or a second setup would rebuild the beds under running tests.
  get_property(defined GLOBAL PROPERTY CORVANE_TESTBED_FIXTURE_DEFINED)
  if(defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY CORVANE_TESTBED_FIXTURE_DEFINED TRUE)
  math(EXPR last "${CORVANE_TESTBED_POOL} - 1")
  set(each_bed [=[base=${CORVANE_TESTBED:-cvbed}; for index in $(seq 0 $1); do]=])
  add_test(NAME testbed_up
           COMMAND /bin/sh -c "${each_bed} \"$0\" up \"\${base}b\$index\" 2 || exit 1; done"
                   ${CORVANE_TESTBED_SCRIPT} ${last})
  add_test(NAME testbed_down
           COMMAND /bin/sh -c "${each_bed} \"$0\" down \"\${base}b\$index\" || exit 1; done"
                   ${CORVANE_TESTBED_SCRIPT} ${last})
  corvane_testbed_locks(locks)
  set_tests_properties(testbed_up PROPERTIES FIXTURES_SETUP testbed LABELS "testbed" TIMEOUT 120
                                             RESOURCE_LOCK "${locks}")
  set_tests_properties(testbed_down PROPERTIES FIXTURES_CLEANUP testbed LABELS "testbed"
                                               TIMEOUT 120 RESOURCE_LOCK "${locks}")
endfunction()

function(corvane_reserve_testbeds count)
  if(count GREATER_EQUAL CORVANE_TESTBED_POOL)
    message(FATAL_ERROR "a pool of ${CORVANE_TESTBED_POOL} test beds cannot keep ${count} apart")
  endif()
  set_property(GLOBAL PROPERTY CORVANE_TESTBED_RESERVED ${count})
endfunction()

# The index of the bed the next network test without BED takes.
function(corvane_next_bed result)
  get_property(dealt GLOBAL PROPERTY CORVANE_TESTBED_DEALT)
  if(NOT dealt)
    set(dealt 0)
  endif()
  get_property(reserved GLOBAL PROPERTY CORVANE_TESTBED_RESERVED)
  if(NOT reserved)
    set(reserved 0)
  endif()
  math(EXPR index "${reserved} + ${dealt} % (${CORVANE_TESTBED_POOL} - ${reserved})")
  math(EXPR dealt "${dealt} + 1")
  set_property(GLOBAL PROPERTY CORVANE_TESTBED_DEALT ${dealt})
  set(${result} ${index} PARENT_SCOPE)
endfunction()

function(corvane_add_network_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;BED" "COMMAND;LABELS")
  if(NOT arg_NAME OR NOT arg_COMMAND)
    message(FATAL_ERROR "corvane_add_network_test needs NAME and COMMAND")
  endif()
  corvane_add_testbed_fixture()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(DEFINED arg_BED)
    math(EXPR bed "${arg_BED} % ${CORVANE_TESTBED_POOL}")
  else()
    corvane_next_bed(bed)
  endif()
  # The shell exports the bed's name (with its fallback) and hands the command to the bed's exec.
  set(wrapper [=[export CORVANE_TESTBED="${CORVANE_TESTBED:-cvbed}b$1"; script=$2; shift 2; exec "$script" exec "$CORVANE_TESTBED" desk -- "$@"]=])
  add_test(NAME ${arg_NAME}
           COMMAND /bin/sh -c "${wrapper}" corvane-network-test ${bed} ${CORVANE_TESTBED_SCRIPT}
                   ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_REQUIRED testbed
                                              RESOURCE_LOCK corvane_testbed_${bed}
                                              TIMEOUT ${arg_TIMEOUT})
  if(arg_LABELS)
    set_tests_properties(${arg_NAME} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
