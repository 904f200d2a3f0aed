# Which folders of src/ a target may include from, as a fact of the build.
#
# Sources include each other by their path below src/ ("core/model/block_model.h").
# A target is not given src/ itself but one include root per folder it may
# reach: a folder of the build tree that holds a single link, <folder> ->
# src/<folder>. So "core/model/…" is found only by a target that was given the
# root of core/model, and an include against the arrows of the design fails
# with "No such file or directory".
set(TAVO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# The root that exposes src/<folder> (folder as "core/model", "app/plot"),
# made on first use.
function(tavo_include_root out folder)
  string(REPLACE "/" "_" key "${folder}")
  set(root ${TAVO_INCLUDE_ROOTS}/${key})
  set(link ${root}/${folder})
  if(NOT IS_SYMLINK ${link})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${folder})
      message(FATAL_ERROR "tavo_include_root: src/${folder} is no folder")
    endif()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# The roots of the folders given, in `out`.
function(tavo_include_roots out)
  set(roots)
  foreach(folder IN LISTS ARGN)
    tavo_include_root(root ${folder})
    list(APPEND roots ${root})
  endforeach()
  set(${out} ${roots} PARENT_SCOPE)
endfunction()

# Lets `target` include the headers of the folders given; with PUBLIC or
# INTERFACE its users may include them too.
#   tavo_may_include(target PUBLIC|PRIVATE|INTERFACE folder...)
function(tavo_may_include target scope)
  tavo_include_roots(roots ${ARGN})
  target_include_directories(${target} ${scope} ${roots})
endfunction()

# The public C interface of the engine, include/kalkul/.
set(TAVO_PUBLIC_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/include)
