# One place for the options every target of ours gets, so that warnings and
# sanitizers are the same everywhere.

function(halvorn_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                                             -Wcast-align
                                             $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
                                             $<$<CXX_COMPILER_ID:Clang>:-Wshadow>)
    if(HALVORN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# halvorn_add_library(<name> SOURCES ... [LINK ...])
# A folder of src/ becomes the static library halvorn_<name>; includes are
# written from src/ ("profiles/ProfileRecord.h").
function(halvorn_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_library(halvorn_${name} STATIC ${ARG_SOURCES})
    target_include_directories(halvorn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(halvorn_${name} PUBLIC ${ARG_LINK})
    halvorn_target_options(halvorn_${name})
endfunction()

# halvorn_add_test(<name> SOURCES ... [LINK ...])
# One GoogleTest executable per folder, registered with CTest; Qt runs headless.
function(halvorn_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    halvorn_target_options(${name})
    target_compile_definitions(${name} PRIVATE
        HALVORN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
        HALVORN_BUILD_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen\\;HALVORN_NO_DEVICE=1"
        TEST_PREFIX "${name}.")
endfunction()

# halvorn_add_fuzzer(<name> SOURCES ... [LINK ...]): libFuzzer targets, built
# only with clang and HALVORN_FUZZ=ON.
function(halvorn_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    if(NOT HALVORN_FUZZ)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    halvorn_target_options(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in
# name order: bench/, fuzz/ and tools/ each hold one subfolder per part.
function(halvorn_add_subfolders)
    file(GLOB _subdirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _subdirs)
    foreach(_dir IN LISTS _subdirs)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
            add_subdirectory(${_dir})
        endif()
    endforeach()
endfunction()
