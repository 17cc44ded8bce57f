# In a cross build, render_svg runs here, during the build, so it is built for this machine with the
# host's compiler and Qt (Qt Svg is not cross-built), at configure time, and again only when its
# source changes. It stands as the imported program render_svg.
set(source ${PROJECT_SOURCE_DIR}/resources/render_svg.cpp)
file(SHA256 ${source} source_hash)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
set(host_render_svg ${CMAKE_BINARY_DIR}/host-tools/render_svg)
if(NOT EXISTS ${host_render_svg} OR NOT source_hash STREQUAL "${KELVORA_HOST_RENDER_SVG_HASH}")
  find_program(KELVORA_HOST_CXX NAMES c++ g++ REQUIRED)
  find_program(KELVORA_HOST_PKG_CONFIG pkg-config REQUIRED)
  execute_process(COMMAND ${KELVORA_HOST_PKG_CONFIG} --cflags --libs Qt6Svg Qt6Gui Qt6Core
    OUTPUT_VARIABLE qt_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_VARIABLE log)
  if(NOT failed)
    separate_arguments(qt_flags UNIX_COMMAND "${qt_flags}")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-tools)
    execute_process(COMMAND ${KELVORA_HOST_CXX} -std=c++17 -fPIC ${source} ${qt_flags} -o ${host_render_svg}
      RESULT_VARIABLE failed ERROR_VARIABLE log)
  endif()
  if(failed)
    message(FATAL_ERROR "Cannot build render_svg for this machine (it needs qt6-svg-dev):\n${log}")
  endif()
  set(KELVORA_HOST_RENDER_SVG_HASH ${source_hash} CACHE INTERNAL "source of ${host_render_svg}")
endif()
add_executable(render_svg IMPORTED)
set_target_properties(render_svg PROPERTIES IMPORTED_LOCATION ${host_render_svg})
