# The split of multi-fixture files under arbitrary bytes.
orbanis_fuzz_target(main_rez_split ${CMAKE_CURRENT_LIST_DIR}/corpus_rez_split ${CMAKE_CURRENT_LIST_DIR}/RezSplitFuzz.cpp)
