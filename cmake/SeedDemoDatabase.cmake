# Seeds the demo database that the tests against our server copy
# (tests/support/lib/DemoServer.h), once per test run: CTest runs this as the
# fixture DemoDatabase.Seed before the first test that needs it.
#   cmake -DSERVER=<halvetorn-server> -DDATABASE=<file> -P SeedDemoDatabase.cmake
# The database is seeded under another name, its own to this seeding, and
# renamed into place, so a test program never copies half of one and two runs
# in one build folder never seed into the same file.
if(NOT SERVER OR NOT DATABASE)
  message(FATAL_ERROR "SeedDemoDatabase.cmake needs -DSERVER=<program> -DDATABASE=<file>")
endif()
string(RANDOM LENGTH 10 seeding)
set(part "${DATABASE}.seeding-${seeding}")
file(REMOVE "${part}" "${part}-wal" "${part}-shm")
execute_process(COMMAND "${SERVER}" --db "${part}" --seed-demo
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${part}" OR EXISTS "${part}-wal")
  file(REMOVE "${part}" "${part}-wal" "${part}-shm")
  message(FATAL_ERROR "seeding the demo data (${SERVER} --seed-demo) failed (${result}):\n${output}")
endif()
file(RENAME "${part}" "${DATABASE}")
message(STATUS "${output}")
