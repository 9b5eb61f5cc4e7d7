# The split of multi-fixture files: a corpus replayed under the sanitizers by every
# build, and a libFuzzer target when the compiler is clang.
set(REZ_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(main_rez_split_replay ${REZ_FUZZ_DIR}/RezSplitFuzz.cpp
               ${PROJECT_SOURCE_DIR}/tests/RDM/fuzz/ArtNetReceiveReplay.cpp)
target_link_libraries(main_rez_split_replay PRIVATE orbanis_testsupport)
add_test(NAME main_rez_split_corpus
         COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:main_rez_split_replay> ${REZ_FUZZ_DIR}/corpus_rez_split)
set_tests_properties(main_rez_split_corpus PROPERTIES TIMEOUT 120)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(main_rez_split_fuzzer ${REZ_FUZZ_DIR}/RezSplitFuzz.cpp)
  target_compile_options(main_rez_split_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(main_rez_split_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(main_rez_split_fuzzer PRIVATE orbanis_testsupport)
endif()
