# Packs every file of the folder CONTENT into the archive ARCHIVE with the
# vdisk program VDISK, in name order: cmake -DCONTENT=... -DARCHIVE=...
# -DVDISK=... -P PackContent.cmake
file(GLOB members LIST_DIRECTORIES false ${CONTENT}/*)
list(SORT members)
execute_process(COMMAND ${VDISK} pack ${ARCHIVE} ${members} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vdisk could not pack ${ARCHIVE}")
endif()
