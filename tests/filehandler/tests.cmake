include(${CMAKE_CURRENT_LIST_DIR}/fuzz/TovrekImage.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/FamilyFiles.cmake)
