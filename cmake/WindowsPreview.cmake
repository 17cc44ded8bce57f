# Windows without the browser, cross-built with mingw-w64 (scripts/windows/ drives it; `make windows`):
# the rules, the platform layer with its Win32 window system, and the program with a stand-in for
# the browser (src/web_stub: Qt WebEngine builds only with MSVC), with their tests and the installer.
# What it builds is for trying only and never shipped.
if(NOT WIN32)
  message(FATAL_ERROR "KELVORA_WINDOWS_PREVIEW builds for Windows: configure with a Windows toolchain, "
                      "such as cmake/toolchain-mingw-w64.cmake")
endif()

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)

add_subdirectory(src/rules)
add_subdirectory(src/files)
add_subdirectory(src/desktop)
add_subdirectory(src/web_stub)
add_subdirectory(src/app)
add_subdirectory(resources)
add_subdirectory(tests/windows)
if(KELVORA_TESTS)
  add_subdirectory(tests/unit)
  add_subdirectory(tests/desktop)
  add_subdirectory(tests/logo)
endif()
add_subdirectory(packaging/windows)
