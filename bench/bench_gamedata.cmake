# The game data suite writes its folders with gendata's own code when scripts/bench has not.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/gendata/GenData.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/gendata)
