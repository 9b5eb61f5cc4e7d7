# The Tovrek image parser: a corpus replayed under the sanitizers by every build,
# and a libFuzzer target when the compiler is clang.
set(TOVREK_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(filehandler_tovrek_image_replay ${TOVREK_FUZZ_DIR}/TovrekImageFuzz.cpp
               ${PROJECT_SOURCE_DIR}/tests/RDM/fuzz/ArtNetReceiveReplay.cpp)
target_link_libraries(filehandler_tovrek_image_replay PRIVATE orbanis_testsupport)
add_test(NAME filehandler_tovrek_image_corpus
         COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:filehandler_tovrek_image_replay> ${TOVREK_FUZZ_DIR}/corpus_tovrek_image)
set_tests_properties(filehandler_tovrek_image_corpus PROPERTIES TIMEOUT 120)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(filehandler_tovrek_image_fuzzer ${TOVREK_FUZZ_DIR}/TovrekImageFuzz.cpp)
  target_compile_options(filehandler_tovrek_image_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(filehandler_tovrek_image_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(filehandler_tovrek_image_fuzzer PRIVATE orbanis_testsupport)
endif()
