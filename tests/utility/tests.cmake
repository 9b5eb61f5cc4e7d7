# The package descriptor readers: a corpus of crafted descriptors replayed under the
# sanitizers by every build (through the generic corpus replayer), and a libFuzzer
# target when the compiler is clang.
set(DESCRIPTOR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz)
add_executable(utility_descriptor_replay ${DESCRIPTOR_FUZZ_DIR}/DescriptorFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/RDM/fuzz/ArtNetReceiveReplay.cpp)
target_link_libraries(utility_descriptor_replay PRIVATE orbanis_testsupport)
add_test(NAME utility_descriptor_corpus
         COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:utility_descriptor_replay> ${DESCRIPTOR_FUZZ_DIR}/corpus_descriptor)
set_tests_properties(utility_descriptor_corpus PROPERTIES TIMEOUT 120)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(utility_descriptor_fuzzer ${DESCRIPTOR_FUZZ_DIR}/DescriptorFuzz.cpp)
  target_compile_options(utility_descriptor_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(utility_descriptor_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(utility_descriptor_fuzzer PRIVATE orbanis_testsupport)
endif()

# The administrator-credential cases derive some forty keys at the product's PBKDF2
# iteration count: about half a minute of pure computation alone, and several times
# that on a machine loaded many times over (scripts/test --load beside other work).
# The work is bounded; only its ceiling is raised.
set_tests_properties(utility_tst_Utils PROPERTIES TIMEOUT 900)
