# The merge is the command-line tool's, and its command runs as the built zvk program; a build
# without the tools has neither.
if(NOT TARGET zvk_tool)
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  return()
endif()
target_link_libraries(${name} PRIVATE zvk_tool)
target_compile_definitions(${name} PRIVATE ZVK_PROGRAM="$<TARGET_FILE:zvk>")
add_dependencies(${name} zvk)
