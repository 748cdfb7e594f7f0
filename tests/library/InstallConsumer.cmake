# Installs Zvk into a scratch prefix and builds and runs a separate project that finds it with
# find_package(Zvk). Also checks that libzvk.so exports nothing beyond its public interface.
# Arguments: BUILD_DIR, SOURCE_DIR (the consumer project), WORK_DIR, GENERATOR, CXX, CXX_FLAGS.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Failed (${result}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component Zvk --prefix ${prefix})
foreach(header ZvkFile.h ZvkReader.h ZvkRecords.h ZvkWriter.h MemoryStream.h TypedList.h Errors.h
    Format.h)
  if(NOT EXISTS ${prefix}/include/zvk/${header})
    message(FATAL_ERROR "${header} was not installed")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
file(MAKE_DIRECTORY ${WORK_DIR}/files)
run(${WORK_DIR}/build/zvk_consumer ${WORK_DIR}/files)

# Every exported definition belongs to the public classes, the free functions, the platform's
# errors, or is an instance of a standard template that the compiler emits wherever it is used.
file(GLOB library ${prefix}/lib*/libzvk.so)
run(nm -D -C --defined-only ${library})
string(REPLACE "\n" ";" symbols "${output}")
set(public_class "((typeinfo name|typeinfo|vtable) for )?(TZvkFile|TUnitEntry|TUnitParams|TZvkVisitor|TZvkWriter|TMemoryStream|kestrin::[A-Za-z]+)(::|$)")
set(public_function "(LoadZvkFile|SaveZvkFile|ReadZvk)\\(")
set(standard_template "([a-z ]+ )?(std|__gnu_cxx)::")
set(linker_mark "(_init|_fini|_edata|_end|__bss_start)$")
foreach(line IN LISTS symbols)
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" symbol "${line}")
  if(symbol STREQUAL "" OR symbol MATCHES "^(${public_class}|${public_function}|${standard_template}|${linker_mark})")
    continue()
  endif()
  message(FATAL_ERROR "libzvk.so exports more than its interface: ${symbol}")
endforeach()
