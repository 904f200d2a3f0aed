# An include root lets a file see only the folders its rules name, but a
# path that climbs out of the file's own folder ("../../engine/engine.h") or
# starts at the root is looked up beside the file or in the file system, past
# every root. Such includes are refused here, in every source and header
# below the folders given.
#   cmake -DFOLDERS=<folder;...> -P check_paths.cmake
set(found 0)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${folder}/*.h ${folder}/*.hpp ${folder}/*.cpp ${folder}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" path "${line}")
      if(path MATCHES "^/" OR path MATCHES "(^|/)\\.\\.(/|$)")
        message("${file}: #include of ${path} goes past the include roots")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) past the include roots")
endif()
