# The reply check under a fuzzer (built only with clang, which brings libFuzzer),
# and in every build a replay of a small corpus of malformed replies through the
# same target, under whatever sanitizers the build uses.
set(RDM_REPLY_FUZZ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_RDM_Packet_reply.cpp
  ${PROJECT_SOURCE_DIR}/app/sources/rdm/transport/RDM_Packet.cpp)

add_executable(rdm_reply_corpus_replay ${RDM_REPLY_FUZZ_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp)
target_include_directories(rdm_reply_corpus_replay PRIVATE ${PROJECT_SOURCE_DIR}/app/sources)
add_test(NAME rdm_reply_corpus COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:rdm_reply_corpus_replay>
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus)
set_tests_properties(rdm_reply_corpus PROPERTIES TIMEOUT 60)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(rdm_reply_fuzz ${RDM_REPLY_FUZZ_SOURCES})
  target_include_directories(rdm_reply_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/app/sources)
  target_compile_options(rdm_reply_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(rdm_reply_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fuzz/ArtNetReceive.cmake)
# Show files
# GDTF descriptions

# These test classes are friends of the class they test, by their global name, so they
# cannot take a namespace of their own against the helpers of the other files: each is
# compiled on its own, outside the area program's unity batches.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/workers/tst_RDM_ParameterRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workers/tst_RDM_Parameters_Get.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
