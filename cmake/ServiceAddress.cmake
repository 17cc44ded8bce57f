# Refuses a KELVORA_SERVICE_BASE_ADDRESS that the program would refuse in its settings file. The
# check is the program's own: the settings tool, built here from the rules library's own sources
# before anything else is configured, and built again only when they change.
include(${PROJECT_SOURCE_DIR}/src/rules/sources.cmake)
set(sources ${PROJECT_SOURCE_DIR}/src/tool/kelvora_settings.cpp ${KELVORA_RULES_SOURCES})
file(GLOB headers ${PROJECT_SOURCE_DIR}/src/rules/*.h)
set(sources_hash "")
foreach(source ${sources} ${headers})
  file(SHA256 ${source} hash)
  string(APPEND sources_hash ${hash})
endforeach()
string(SHA256 sources_hash "${sources_hash}${CMAKE_CROSSCOMPILING}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources} ${headers} ${PROJECT_SOURCE_DIR}/src/rules/sources.cmake)

set(check_dir ${CMAKE_BINARY_DIR}/service-address-check)
set(checker ${check_dir}/kelvora-settings)
if(NOT EXISTS ${checker} OR NOT sources_hash STREQUAL "${KELVORA_ADDRESS_CHECK_HASH}")
  if(CMAKE_CROSSCOMPILING)
    # The check runs here, at configure time, so it is built for this machine and not the target.
    find_program(KELVORA_HOST_CXX NAMES c++ g++ REQUIRED)
    file(MAKE_DIRECTORY ${check_dir})
    execute_process(COMMAND ${KELVORA_HOST_CXX} -std=c++20 -I${PROJECT_SOURCE_DIR}/src
                            [[-DKELVORA_SERVICE_BASE_ADDRESS=""]] ${sources} -o ${checker}
      RESULT_VARIABLE failed ERROR_VARIABLE log)
    if(failed)
      set(built FALSE)
    else()
      set(built TRUE)
    endif()
  else()
    try_compile(built ${check_dir}/build
      SOURCES ${sources}
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src"
      COMPILE_DEFINITIONS [[-DKELVORA_SERVICE_BASE_ADDRESS=""]]
      CXX_STANDARD 20
      CXX_STANDARD_REQUIRED ON
      OUTPUT_VARIABLE log
      COPY_FILE ${checker})
  endif()
  if(NOT built)
    message(FATAL_ERROR "Cannot build the check of the service address:\n${log}")
  endif()
  set(KELVORA_ADDRESS_CHECK_HASH ${sources_hash} CACHE INTERNAL "sources of ${checker}")
endif()

execute_process(COMMAND ${checker} check ServiceBaseAddress "${KELVORA_SERVICE_BASE_ADDRESS}"
  RESULT_VARIABLE refused ERROR_VARIABLE problem ERROR_STRIP_TRAILING_WHITESPACE)
if(refused)
  message(FATAL_ERROR "KELVORA_SERVICE_BASE_ADDRESS: ${problem}")
endif()
