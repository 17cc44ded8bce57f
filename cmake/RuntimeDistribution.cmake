# The runtime's files, taken from the Qt WebEngine installation the program is built against, and the
# step that deploys them beside the program: the runtime library, its resource files in the program's
# folder, its locale files in "cef/locales" below it.

set(KELVORA_RUNTIME_RESOURCES_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_DATA}/resources")
set(KELVORA_RUNTIME_LOCALES_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtwebengine_locales")

get_target_property(_configs Qt6::WebEngineCore IMPORTED_CONFIGURATIONS)
list(GET _configs 0 _config)
get_target_property(KELVORA_RUNTIME_LIBRARY_SONAME Qt6::WebEngineCore IMPORTED_SONAME_${_config})
get_target_property(KELVORA_RUNTIME_LIBRARY_PATH Qt6::WebEngineCore IMPORTED_LOCATION_${_config})
set(KELVORA_RUNTIME_VERSION "${Qt6WebEngineCore_VERSION}")

file(GLOB _resource_files RELATIVE "${KELVORA_RUNTIME_RESOURCES_DIR}" "${KELVORA_RUNTIME_RESOURCES_DIR}/*")
file(GLOB _locale_files RELATIVE "${KELVORA_RUNTIME_LOCALES_DIR}" "${KELVORA_RUNTIME_LOCALES_DIR}/*.pak")
if(NOT _resource_files OR NOT _locale_files)
  message(FATAL_ERROR "Qt WebEngine's resource or locale files are missing below ${QT6_INSTALL_PREFIX}")
endif()
set(KELVORA_RUNTIME_RESOURCE_FILES_LIST ${_resource_files})
set(KELVORA_RUNTIME_LOCALE_FILES_LIST ${_locale_files})

# The Debian packages that own those files here (none where dpkg knows nothing of them): the
# package's dependencies, and what the pre-start messages tell an administrator to reinstall.
list(GET _resource_files 0 _resource_file)
list(GET _locale_files 0 _locale_file)
execute_process(
  COMMAND dpkg-query --search
    "${KELVORA_RUNTIME_LIBRARY_PATH}"
    "${KELVORA_RUNTIME_RESOURCES_DIR}/${_resource_file}"
    "${KELVORA_RUNTIME_LOCALES_DIR}/${_locale_file}"
  OUTPUT_VARIABLE _found RESULT_VARIABLE _failed ERROR_QUIET)
set(KELVORA_RUNTIME_PACKAGES)
if(NOT _failed)
  string(REGEX REPLACE "[:,][^\n]*" "" _owners "${_found}")
  string(STRIP "${_owners}" _owners)
  string(REPLACE "\n" ";" KELVORA_RUNTIME_PACKAGES "${_owners}")
  list(REMOVE_DUPLICATES KELVORA_RUNTIME_PACKAGES)
endif()
list(JOIN KELVORA_RUNTIME_PACKAGES " " KELVORA_RUNTIME_PACKAGE_NAMES)

function(_kelvora_quoted out)
  list(TRANSFORM ARGN PREPEND "\"")
  list(TRANSFORM ARGN APPEND "\"")
  list(JOIN ARGN ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
_kelvora_quoted(KELVORA_RUNTIME_LIBRARY_FILES ${KELVORA_RUNTIME_LIBRARY_SONAME})
_kelvora_quoted(KELVORA_RUNTIME_RESOURCE_FILES ${_resource_files})
_kelvora_quoted(KELVORA_RUNTIME_LOCALE_FILES ${_locale_files})

# Links the runtime's files into the folder of `target`'s executable after every build.
function(kelvora_deploy_runtime target)
  set(dir "$<TARGET_FILE_DIR:${target}>")
  set(commands
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}/cef/locales"
    # The runtime's subprocesses look up Chromium's default locale folder and create it when missing.
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}/locales"
    COMMAND ${CMAKE_COMMAND} -E create_symlink "${KELVORA_RUNTIME_LIBRARY_PATH}" "${dir}/${KELVORA_RUNTIME_LIBRARY_SONAME}")
  foreach(f ${KELVORA_RUNTIME_RESOURCE_FILES_LIST})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink "${KELVORA_RUNTIME_RESOURCES_DIR}/${f}" "${dir}/${f}")
  endforeach()
  foreach(f ${KELVORA_RUNTIME_LOCALE_FILES_LIST})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink "${KELVORA_RUNTIME_LOCALES_DIR}/${f}" "${dir}/cef/locales/${f}")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
  # The runtime library is looked for in the program's folder first.
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
endfunction()
