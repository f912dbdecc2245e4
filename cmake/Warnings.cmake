# Warnings and floating-point settings shared by every target of ours.
# -ffp-contract=off: results must not depend on the compiler fusing multiply-adds,
# so headless runs are reproducible across optimisation levels.
add_library(chainbreak_options INTERFACE)
target_compile_options(chainbreak_options INTERFACE
  -Wall -Wextra -Wpedantic -ffp-contract=off)
target_include_directories(chainbreak_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(chainbreak_options INTERFACE
  CHAINBREAK_VERSION="${PROJECT_VERSION}"
  CHAINBREAK_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")

# Adds a library for one module folder. Usage:
#   chainbreak_module(engine_core SOURCES a.cpp b.cpp DEPS fmt::fmt)
function(chainbreak_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(M_SOURCES)
    add_library(${name} STATIC ${M_SOURCES})
    target_link_libraries(${name} PUBLIC chainbreak_options ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE chainbreak_options ${M_DEPS})
  endif()
endfunction()
