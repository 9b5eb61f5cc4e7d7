include(${CMAKE_CURRENT_LIST_DIR}/fuzz/TovrekImage.cmake)
