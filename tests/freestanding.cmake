# Compiles every file of the program without the C and C++ libraries'
# headers, as for a target without an operating system under it: only the
# compiler's own freestanding headers are reachable.
execute_process(COMMAND ${CXX} -print-file-name=include OUTPUT_VARIABLE builtin
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp)
set(failed "")
# In both configurations the program is built in.
foreach(linux 0 1)
  foreach(source ${sources})
    execute_process(
      COMMAND ${CXX} -std=c++20 -ffreestanding -nostdinc -isystem ${builtin} -I${SOURCE_DIR}/src
              -fno-exceptions -fno-rtti -fsyntax-only -Wall -Wextra -Wpedantic -Werror
              -DCOPY_LINUX_NAMES=${linux} ${source}
      RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      message("${errors}")
      list(APPEND failed "${source} (COPY_LINUX_NAMES=${linux})")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "not freestanding: ${failed}")
endif()
