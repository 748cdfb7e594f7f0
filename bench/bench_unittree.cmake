# The tree suite needs the editor's windows, which a build without the GUI does not have.
if(NOT TARGET kestrin_ui)
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${name} PRIVATE kestrin_ui Qt6::Widgets)
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/gendata/GenData.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/gendata)
