# The Art-Net receive path: a corpus replayed under the sanitizers by every build,
# and a libFuzzer target when the compiler is clang.
set(ARTNET_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(rdm_artnet_receive_replay ${ARTNET_FUZZ_DIR}/ArtNetReceiveFuzz.cpp ${ARTNET_FUZZ_DIR}/ArtNetReceiveReplay.cpp)
target_link_libraries(rdm_artnet_receive_replay PRIVATE orbanis_testsupport)
add_test(NAME rdm_artnet_receive_corpus
         COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:rdm_artnet_receive_replay> ${ARTNET_FUZZ_DIR}/corpus_artnet_receive)
set_tests_properties(rdm_artnet_receive_corpus PROPERTIES TIMEOUT 120)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(rdm_artnet_receive_fuzzer ${ARTNET_FUZZ_DIR}/ArtNetReceiveFuzz.cpp)
  target_compile_options(rdm_artnet_receive_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(rdm_artnet_receive_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(rdm_artnet_receive_fuzzer PRIVATE orbanis_testsupport)
endif()
