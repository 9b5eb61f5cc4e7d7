# The program is single-instance by design: the tests that start it, or that hold
# its guard, must not run at the same time as each other.
set_tests_properties(main_tst_Startup main_tst_SmokeXvfb main_tst_SmokeEveryPage main_tst_SmokeSmallScreen main_tst_SingleInstanceGuard
  main_tst_FirstStartXvfb PROPERTIES RESOURCE_LOCK orbanis_single_instance)
# The first-start test starts the sanitized program once per row, and each start may
# take up to the fifteen minutes a test function is given before it counts as a hang.
set_tests_properties(main_tst_FirstStartXvfb PROPERTIES TIMEOUT 1800)
# The first-start test reads the virtual X server's window stack itself.
find_library(ORBANIS_XCB_LIBRARY xcb REQUIRED)
orbanis_test_program(main_tst_FirstStartXvfb _first_start_program _first_start_args)
target_link_libraries(${_first_start_program} PRIVATE ${ORBANIS_XCB_LIBRARY})
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/RezSplit.cmake)
# The walk with simulated fixtures starts the hand-run rig program beside the program;
# it walks three screens one after the other, each walk given up to fifteen minutes.
set_tests_properties(main_tst_SmokeEveryPageRig PROPERTIES RESOURCE_LOCK orbanis_single_instance TIMEOUT 3000)
# The small-screen walk runs with the same rig, its fixtures' search and steps on top
# of the walk, within its fifteen minutes.
set_tests_properties(main_tst_SmokeSmallScreen PROPERTIES TIMEOUT 1200)
add_dependencies(main_tests orbanis_simrig)
