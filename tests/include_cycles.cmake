# Within one folder of the program, no two files include each other, however
# long the circle: a file and its header count as one, and what two of them
# both need goes in a file of its own that both include. A circle would tie
# the files into one piece that can be read, tested and changed only whole.
# With FOLDER (and PREFIX, the folder as its includes name it) the check is
# of that one folder and every folder below it, taken as one: the Linux
# host's parts include each other across its subfolders. The subfolders
# themselves (and the folder's own files, as one more) are checked the same
# way, each taken as one file: two folders that include each other are one
# piece too.

# The files below `dir` (in its subfolders too when `recurse`), included as
# "prefix/...", named `label` in the report.
# The folder of a file, "." for the top folder's own files.
function(folder_of file out)
  get_filename_component(folder ${file} DIRECTORY)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(check_folder dir prefix label recurse)
  if(recurse)
    file(GLOB_RECURSE sources ${dir}/*.cpp ${dir}/*.h)
  else()
    file(GLOB sources ${dir}/*.cpp ${dir}/*.h)
  endif()
  set(files "")
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${dir} ${source})
    string(REGEX REPLACE "\\.[a-z]+$" "" file ${relative})
    list(APPEND files ${file})
    file(STRINGS ${source} includes REGEX "^#include \"${prefix}/[a-z_0-9/]+\\.h\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"${prefix}/([a-z_0-9/]+)\\.h\".*" "\\1" target ${line})
      if(NOT target STREQUAL file)
        list(APPEND edges_${file} ${target})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  report_circles("${files}" "${label}" edges_)
  set(failed ${failed} PARENT_SCOPE)
  if(NOT recurse)
    return()
  endif()

  # Each folder stands for its files: its includes are theirs, into other
  # folders.
  set(folders "")
  foreach(file ${files})
    folder_of(${file} folder)
    list(APPEND folders ${folder})
    foreach(target ${edges_${file}})
      folder_of(${target} into)
      if(NOT into STREQUAL folder)
        list(APPEND folder_edges_${folder} ${into})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  report_circles("${folders}" "${label}" folder_edges_)
  set(failed ${failed} PARENT_SCOPE)
endfunction()

# Reports into `failed` each of `files` (with their includes in the
# variables `edges` names, followed by the file) that lies on a circle or
# leads into one.
function(report_circles files label edges)
  # Take away, again and again, every file whose includes are all taken
  # away; what stays lies on a circle or leads into one.
  set(left ${files})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(file ${left})
      set(blocked FALSE)
      foreach(target ${${edges}${file}})
        list(FIND left ${target} at)
        if(NOT at EQUAL -1)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(NOT blocked)
        list(REMOVE_ITEM left ${file})
        set(changed TRUE)
      endif()
    endforeach()
  endwhile()
  foreach(file ${left})
    set(kept "")
    foreach(target ${${edges}${file}})
      list(FIND left ${target} at)
      if(NOT at EQUAL -1)
        list(APPEND kept ${target})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES kept)
    list(JOIN kept ", " kept)
    if(file STREQUAL ".")
      list(APPEND failed "${label} (its own files) includes ${kept}")
    else()
      list(APPEND failed "${label}/${file} includes ${kept}")
    endif()
  endforeach()
  set(failed ${failed} PARENT_SCOPE)
endfunction()

set(failed "")
if(FOLDER)
  check_folder(${SOURCE_DIR}/${FOLDER} ${PREFIX} ${FOLDER} TRUE)
else()
  file(GLOB folders LIST_DIRECTORIES true ${SOURCE_DIR}/src/*)
  foreach(folder_path ${folders})
    if(IS_DIRECTORY ${folder_path})
      get_filename_component(folder ${folder_path} NAME)
      check_folder(${folder_path} ${folder} src/${folder} FALSE)
    endif()
  endforeach()
endif()
if(failed)
  list(JOIN failed "\n" report)
  message(FATAL_ERROR "files or folders that include each other in a circle:\n${report}")
endif()
