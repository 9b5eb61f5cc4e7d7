# The Vrenn, DTS, 37-byte packet and AbleLight file readers under arbitrary files.
orbanis_fuzz_target(firmware_vrenn ${CMAKE_CURRENT_LIST_DIR}/corpus_vrenn ${CMAKE_CURRENT_LIST_DIR}/VrennFileFuzz.cpp)
orbanis_fuzz_target(firmware_dts ${CMAKE_CURRENT_LIST_DIR}/corpus_dts ${CMAKE_CURRENT_LIST_DIR}/DTSFileFuzz.cpp)
orbanis_fuzz_target(firmware_packet37 ${CMAKE_CURRENT_LIST_DIR}/corpus_packet37
                    ${CMAKE_CURRENT_LIST_DIR}/Packet37FileFuzz.cpp)
orbanis_fuzz_target(firmware_ablelight ${CMAKE_CURRENT_LIST_DIR}/corpus_ablelight
                    ${CMAKE_CURRENT_LIST_DIR}/AbleLightFileFuzz.cpp)
