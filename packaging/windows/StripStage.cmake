# Strips the programs and libraries in the installer's staging folder: Debian's mingw-w64 libstdc++
# DLL alone carries 20 MB of debug information.
# cmake -DSTRIP=<strip program> -DSTAGE=<folder> -P StripStage.cmake
file(GLOB_RECURSE binaries ${STAGE}/*.dll ${STAGE}/*.exe)
execute_process(COMMAND ${STRIP} --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)
