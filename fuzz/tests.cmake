# A short fuzzing run of the rules; `make fuzz` runs longer. Included from tests/CMakeLists.txt.
add_test(NAME fuzz_short COMMAND ${CMAKE_CURRENT_LIST_DIR}/run.sh 10)
set_tests_properties(fuzz_short PROPERTIES
                     ENVIRONMENT "FUZZ_BUILD=${CMAKE_BINARY_DIR}/fuzz"
                     LABELS fuzz
                     TIMEOUT 600)
