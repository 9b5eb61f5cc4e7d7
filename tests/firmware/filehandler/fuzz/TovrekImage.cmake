# The Tovrek image parser under arbitrary images.
orbanis_fuzz_target(firmware_tovrek_image ${CMAKE_CURRENT_LIST_DIR}/corpus_tovrek_image
                    ${CMAKE_CURRENT_LIST_DIR}/TovrekImageFuzz.cpp)
