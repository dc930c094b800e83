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
        # Listing the cases starts a sanitized binary; on a loaded machine
        # that can take longer than the default 5 s.
        DISCOVERY_TIMEOUT 60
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

# halvorn_add_python_cases(FILES <file>... [PREFIX <p>] [ENVIRONMENT <e>...]
#                          [LABELS <l>...] [LOCK <lock>])
# Python case files whose CASES dictionary names the cases: one CTest test per
# case, named <prefix>.<file without _cases.py>.<case> (or <prefix>.<case>
# when the file is named without the _cases suffix), run by the system's
# Python with the case's name as argument. A case exits 77 when a part it
# needs (a display, a compositor, a tool) is missing: that is a skip, with the
# reason on its output. Every case holds one lock, since two desktops started
# side by side on a small machine starve each other.
function(halvorn_add_python_cases)
    cmake_parse_arguments(ARG "" "PREFIX;LOCK" "FILES;ENVIRONMENT;LABELS" ${ARGN})
    find_package(Python3 COMPONENTS Interpreter)
    if(NOT Python3_Interpreter_FOUND)
        return()
    endif()
    if(NOT ARG_PREFIX)
        set(ARG_PREFIX e2e)
    endif()
    foreach(_file IN LISTS ARG_FILES)
        get_filename_component(_group ${_file} NAME_WE)
        string(REGEX REPLACE "_cases$" "" _group ${_group})
        # The case names are the keys of CASES: read them from the file, and
        # read them again when it changes.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
        file(STRINGS ${_file} _lines REGEX "^    \"[a-z0-9_]+\": ")
        foreach(_line IN LISTS _lines)
            string(REGEX REPLACE "^    \"([a-z0-9_]+)\".*" "\\1" _case "${_line}")
            set(_name ${ARG_PREFIX}.${_group}.${_case})
            add_test(NAME ${_name} COMMAND ${Python3_EXECUTABLE} ${_file} ${_case})
            set_tests_properties(${_name} PROPERTIES
                ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;${ARG_ENVIRONMENT}"
                SKIP_RETURN_CODE 77
                TIMEOUT 120
                LABELS "${ARG_LABELS}"
                RESOURCE_LOCK ${ARG_LOCK})
        endforeach()
    endforeach()
endfunction()
