# Writes the uninstaller's list of what the installer puts into $INSTDIR: every file of STAGE, then
# its folders deepest first, so the uninstaller removes exactly that and never what a user added.
# cmake -DSTAGE=<folder> -DOUTPUT=<file.nsh> -P UninstallList.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${STAGE} ${STAGE}/*)
if(NOT files)
  message(FATAL_ERROR "nothing to install in ${STAGE}")
endif()
set(folders ${entries})
list(REMOVE_ITEM folders ${files})

set(lines "")
foreach(file IN LISTS files)
  string(REPLACE "/" "\\" file "${file}")
  string(APPEND lines "Delete \"$INSTDIR\\${file}\"\n")
endforeach()
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" folder "${folder}")
  string(APPEND lines "RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
file(WRITE ${OUTPUT} "${lines}")
