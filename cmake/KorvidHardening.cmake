# Hardening of the optimised builds (RelWithDebInfo, Release), for every
# target: the libraries linked into the programs are compiled the same way as
# the programs' own files. The Debug builds (the sanitizer and fuzz ones) are
# left as they are: _FORTIFY_SOURCE needs optimisation, and the sanitizers
# check far more than these flags do.
set(korvid_optimised "$<CONFIG:Release,RelWithDebInfo>")

# Functions of the C library whose object sizes the compiler knows are called
# through their checking variants (__memcpy_chk and the like), and functions
# with arrays on the stack check a guard value before they return. Level 3
# also checks sizes known only at run time. -U first: a compiler that defines
# the macro itself would otherwise warn about the redefinition, and warnings
# are errors here.
add_compile_options(
  "$<${korvid_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>"
  "$<${korvid_optimised}:-fstack-protector-strong>")

if(WIN32)
  # mingw-w64 takes the checks of both flags above from GCC's libssp, which
  # the driver links when it links with the flag too; the static link puts
  # it into each .exe (no libssp DLL to ship). The image flags are the
  # linker's defaults since binutils 2.36; they are named here so that an
  # older linker cannot drop them: relocatable at a random base (64-bit
  # addresses included) and no code run from data pages.
  # -fstack-clash-protection is left out: a function with a large frame
  # already touches each new stack page in order through ___chkstk_ms.
  add_link_options(
    "$<${korvid_optimised}:-fstack-protector-strong>"
    "$<${korvid_optimised}:LINKER:--dynamicbase,--high-entropy-va,--nxcompat>")
else()
  # Position-independent executables, loaded at a random address.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)

  add_compile_options("$<${korvid_optimised}:-fstack-clash-protection>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
    add_compile_options("$<${korvid_optimised}:-fcf-protection>")
  endif()
  # Relocations resolved at start and their table made read-only (full
  # RELRO), so that no function pointer the loader filled in can be
  # overwritten later.
  add_link_options("$<${korvid_optimised}:LINKER:-z,relro,-z,now>")
endif()
