# The Vrenn, DTS and 37-byte packet file readers under a fuzzer (built only with clang, which
# brings libFuzzer), and in every build a replay of a small corpus through the
# same targets, under whatever sanitizers the build uses.
set(FILEHANDLER_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(family Vrenn DTS Packet37)
  string(TOLOWER ${family} lower)
  set(target_source ${FILEHANDLER_FUZZ_DIR}/${family}FileFuzz.cpp)
  add_executable(filehandler_${lower}_corpus_replay ${target_source} ${PROJECT_SOURCE_DIR}/tests/RDM/fuzz/replay_main.cpp)
  target_link_libraries(filehandler_${lower}_corpus_replay PRIVATE orbanis_core)
  add_test(NAME filehandler_${lower}_corpus
           COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:filehandler_${lower}_corpus_replay> ${FILEHANDLER_FUZZ_DIR}/corpus_${lower})
  set_tests_properties(filehandler_${lower}_corpus PROPERTIES TIMEOUT 120)

  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(filehandler_${lower}_fuzz ${target_source})
    target_compile_options(filehandler_${lower}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(filehandler_${lower}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(filehandler_${lower}_fuzz PRIVATE orbanis_core)
  endif()
endforeach()
