include(${CMAKE_CURRENT_LIST_DIR}/filehandler/fuzz/TovrekImage.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/filehandler/fuzz/FamilyFiles.cmake)
