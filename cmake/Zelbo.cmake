# Shared build rules for the layer libraries, tests and tools.

set(ZELBO_WARNINGS -Wall -Wextra)
# GCC 12 reports -Wrestrict on plain std::string concatenation at -O2 (its
# bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND ZELBO_WARNINGS -Wno-restrict)
endif()

# zelbo_add_layer(NAME [DEPS layer...] [LIBS target...])
# Builds every .cpp of the calling folder into the static library zelbo_NAME.
# DEPS are lower layers (without the zelbo_ prefix); LIBS are system targets.
function(zelbo_add_layer name)
    cmake_parse_arguments(L "" "" "DEPS;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        set(scope PUBLIC)
        add_library(zelbo_${name} STATIC ${sources})
        target_compile_options(zelbo_${name} PRIVATE ${ZELBO_WARNINGS})
    else()
        # A layer with headers only so far.
        set(scope INTERFACE)
        add_library(zelbo_${name} INTERFACE)
    endif()
    target_include_directories(zelbo_${name} ${scope} ${PROJECT_SOURCE_DIR})
    foreach(dep IN LISTS L_DEPS)
        target_link_libraries(zelbo_${name} ${scope} zelbo_${dep})
    endforeach()
    if(L_LIBS)
        target_link_libraries(zelbo_${name} ${scope} ${L_LIBS})
    endif()
endfunction()

# Where the shared corpus of real books lives: ../shared/corpus next to the
# source tree. Tests and benchmarks look at ZELBO_CORPUS_DIR in the environment
# first, and skip what they need from the corpus when neither has it.
get_filename_component(ZELBO_DEFAULT_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)

# zelbo_install_man_page(PAGE): installs resources/man/PAGE (zelbo.1) compressed
# with gzip -9n, as Debian's packages hold manual pages.
function(zelbo_install_man_page page)
    set(folder ${CMAKE_BINARY_DIR}/man)
    add_custom_command(OUTPUT ${folder}/${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/man/${page} ${folder}/${page}
        COMMAND gzip -9 -n -f ${folder}/${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/man/${page}
        VERBATIM)
    add_custom_target(man_${page} ALL DEPENDS ${folder}/${page}.gz)
    string(REGEX MATCH "[0-9]$" section ${page})
    install(FILES ${folder}/${page}.gz DESTINATION share/man/man${section})
endfunction()
