# Hardening of every program the build makes, with the flags Debian builds
# its own packages with: position-independent executables, relocations bound
# at start and then made read-only (RELRO with BIND_NOW), stack canaries in
# the functions that hold arrays or take addresses of locals, and the C
# library's checked string and memory calls.
#
# Every target gets the same compile flags, so that the families of
# precompiled headers stay valid for all their members (GCC refuses a header
# made with other -fpie or -D settings). The checked calls need optimisation;
# they are left out of Debug builds and of the sanitizer and fuzzing builds,
# whose own interceptors do that checking and more.
add_compile_options(-fPIE -fstack-protector-strong)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie> LINKER:-z,relro LINKER:-z,now)
if(TARVEL_SANITIZE STREQUAL "" AND NOT TARVEL_FUZZ)
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  # Undefined first: a toolchain that defines a level of its own would
  # otherwise warn of the redefinition.
  add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=2>)
endif()
