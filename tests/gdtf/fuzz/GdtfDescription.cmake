# The GDTF description reader: a corpus of crafted descriptions (deep geometry trees,
# reference fan-outs, mode-master webs, entities) replayed under the build's
# sanitizers in every build, and a libFuzzer target when the compiler is clang.
orbanis_fuzz_target(gdtf_description ${CMAKE_CURRENT_LIST_DIR}/corpus_gdtf_description
  ${CMAKE_CURRENT_LIST_DIR}/GdtfDescriptionFuzz.cpp)
