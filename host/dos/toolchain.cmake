# Whether this machine can build COPY.EXE: g++ that compiles for 16-bit x86
# (-m16), ld with the elf_i386 emulation, and objcopy. COPY_DOS defaults to
# what is found; asked for without them, the configuration fails.
find_program(COPY_DOS_CXX NAMES g++)
find_program(COPY_DOS_LD NAMES ld.bfd ld)
find_program(COPY_DOS_OBJCOPY NAMES objcopy)

set(copy_dos_missing "")
if(NOT COPY_DOS_CXX OR NOT COPY_DOS_LD OR NOT COPY_DOS_OBJCOPY)
  set(copy_dos_missing "g++, ld or objcopy not found")
else()
  execute_process(COMMAND ${COPY_DOS_CXX} -m16 -march=i386 -ffreestanding -fsyntax-only -x c++ -
                  INPUT_FILE /dev/null RESULT_VARIABLE copy_dos_m16 OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${COPY_DOS_LD} -V OUTPUT_VARIABLE copy_dos_emulations ERROR_QUIET)
  if(NOT copy_dos_m16 EQUAL 0)
    set(copy_dos_missing "${COPY_DOS_CXX} does not compile with -m16")
  elseif(NOT copy_dos_emulations MATCHES "elf_i386")
    set(copy_dos_missing "${COPY_DOS_LD} has no elf_i386 emulation")
  endif()
endif()

if(copy_dos_missing STREQUAL "")
  option(COPY_DOS "Build the real-mode DOS COPY.EXE" ON)
else()
  option(COPY_DOS "Build the real-mode DOS COPY.EXE" OFF)
  if(COPY_DOS)
    message(FATAL_ERROR "COPY_DOS is on, but ${copy_dos_missing}")
  endif()
  message(STATUS "COPY.EXE is not built: ${copy_dos_missing}")
endif()
