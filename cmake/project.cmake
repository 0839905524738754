# Warnings are errors for the project's own code; system headers are exempt
# because imported targets' include folders are SYSTEM.
add_library(pexo_warnings INTERFACE)
target_compile_options(pexo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough -Werror)
# GCC 12 reports -Wrestrict inside std::string's inlined code at -O3 where no
# call of ours overlaps: a false positive of that release.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pexo_warnings INTERFACE -Wno-restrict)
endif()

# pexo_library(NAME SOURCES...) : a static library with the project's warnings.
function(pexo_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PRIVATE pexo_warnings)
endfunction()

# Adds every child folder that has a CMakeLists.txt, in name order, so that a
# new library or test folder needs no edit of its parent.
function(pexo_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
