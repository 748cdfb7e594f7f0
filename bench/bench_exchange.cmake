# Open and Save run on game data folders and unit data files written with gendata's own code.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/gendata/GenData.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/gendata)
