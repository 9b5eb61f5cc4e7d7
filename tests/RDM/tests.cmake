# The reply check under a fuzzer (built only with clang, which brings libFuzzer),
# and in every build a replay of a small corpus of malformed replies through the
# same target, under whatever sanitizers the build uses.
set(RDM_REPLY_FUZZ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_RDM_Packet_reply.cpp
  ${PROJECT_SOURCE_DIR}/app/sources/RDM/transport/RDM_Packet.cpp)

add_executable(RDM_reply_corpus_replay ${RDM_REPLY_FUZZ_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp)
target_include_directories(RDM_reply_corpus_replay PRIVATE ${PROJECT_SOURCE_DIR}/app/sources)
add_test(NAME RDM_reply_corpus COMMAND ${ORBANIS_ISOLATE} $<TARGET_FILE:RDM_reply_corpus_replay>
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus)
set_tests_properties(RDM_reply_corpus PROPERTIES TIMEOUT 60)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(RDM_reply_fuzz ${RDM_REPLY_FUZZ_SOURCES})
  target_include_directories(RDM_reply_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/app/sources)
  target_compile_options(RDM_reply_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(RDM_reply_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fuzz/ArtNetReceive.cmake)
# Show files
include(${CMAKE_CURRENT_LIST_DIR}/Configuration/StandAlone/fuzz/ShowFile.cmake)
# GDTF descriptions
include(${CMAKE_CURRENT_LIST_DIR}/Configuration/fuzz/GdtfDescription.cmake)
