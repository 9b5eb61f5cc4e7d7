# The show-file reader: a corpus replayed under the sanitizers by every build, and a
# libFuzzer target when the compiler is clang.
orbanis_fuzz_target(standalone_show_file ${CMAKE_CURRENT_LIST_DIR}/corpus_show_file ${CMAKE_CURRENT_LIST_DIR}/ShowFileFuzz.cpp)
