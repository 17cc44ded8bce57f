# Windows without the browser, cross-built with mingw-w64 (scripts/windows/ drives it; `make windows`):
# the rules with their unit tests, a window check that proves the cross-built Qt, and the installer.
# Qt WebEngine builds only with MSVC, so the program itself is not built here yet.
if(NOT WIN32)
  message(FATAL_ERROR "KELVORA_WINDOWS_PREVIEW builds for Windows: configure with a Windows toolchain, "
                      "such as cmake/toolchain-mingw-w64.cmake")
endif()

find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_subdirectory(src/rules)
add_subdirectory(tests/windows)
if(KELVORA_TESTS)
  add_subdirectory(tests/unit)
endif()
add_subdirectory(packaging/windows)
