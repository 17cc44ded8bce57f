# Debian's hardening for every target, as dpkg-buildflags gives it with hardening=+all: PIE, full
# RELRO with immediate binding, the strong stack protector, _FORTIFY_SOURCE and format checks, and
# stack-clash protection where the compiler has it.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Level 3 (GCC 12, glibc 2.36) also checks the sizes that are known only at run time: with level 2
# no call of this code has a size known to the compiler, and nothing gets fortified. glibc fortifies
# optimised code only, and warns about the macro everywhere else.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=3>)
check_cxx_compiler_flag(-fstack-clash-protection KELVORA_HAS_STACK_CLASH_PROTECTION)
if(KELVORA_HAS_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
