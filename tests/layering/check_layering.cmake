# Builds each rule's probes (see CMakeLists.txt): the allowed include must
# compile, the forbidden one must fail for want of the header.
#   cmake -DBUILD_DIR=<build folder> -DRULES=<name|allowed|forbidden;...> -P check_layering.cmake
set(failures 0)
foreach(rule IN LISTS RULES)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 name)
  list(GET parts 1 allowed)
  list(GET parts 2 forbidden)

  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_${name}_allowed
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message("${name}: the allowed include of ${allowed} does not compile:\n${out}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_${name}_forbidden
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(FIND "${out}" "${forbidden}: No such file or directory" gcc_refusal)
  string(FIND "${out}" "'${forbidden}' file not found" clang_refusal)
  if(rc EQUAL 0)
    message("${name}: ${forbidden} compiles, against the rule")
    math(EXPR failures "${failures} + 1")
  elseif(gcc_refusal EQUAL -1 AND clang_refusal EQUAL -1)
    message("${name}: the probe of ${forbidden} failed, but not for want of the header:\n${out}")
    math(EXPR failures "${failures} + 1")
  else()
    message("${name}: ${allowed} compiles, ${forbidden} is refused")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering rule(s) broken")
endif()
