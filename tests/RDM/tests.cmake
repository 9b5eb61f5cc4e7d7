include(${CMAKE_CURRENT_LIST_DIR}/fuzz/ArtNetReceive.cmake)
