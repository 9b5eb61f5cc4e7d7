# The package descriptor readers: a corpus of crafted descriptors replayed under the
# sanitizers by every build (through the generic corpus replayer), and a libFuzzer
# target when the compiler is clang.
set(DESCRIPTOR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz)
add_executable(library_descriptor_replay ${DESCRIPTOR_FUZZ_DIR}/DescriptorFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/rdm/fuzz/ArtNetReceiveReplay.cpp)
target_link_libraries(library_descriptor_replay PRIVATE orbanis_testsupport)
add_test(NAME library_descriptor_corpus
         COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:library_descriptor_replay> ${DESCRIPTOR_FUZZ_DIR}/corpus_descriptor)
set_tests_properties(library_descriptor_corpus PROPERTIES TIMEOUT 120)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(library_descriptor_fuzzer ${DESCRIPTOR_FUZZ_DIR}/DescriptorFuzz.cpp)
  target_compile_options(library_descriptor_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(library_descriptor_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(library_descriptor_fuzzer PRIVATE orbanis_testsupport)
endif()
