# Precompiled headers, added to the targets of the build after they are all made (called at the end
# of the top-level CMakeLists.txt, so new targets need nothing more):
#   - OrvoPlatform/core/CommonPch.h (standard headers, the platform's stable types) for targets
#     without wx, OrvoPlatform/gui/WxPch.h (the common one and the wx headers) for targets that
#     link wx (OrvoWx::*, directly or through a library);
#   - a library with at least ORVO_PCH_MIN_SOURCES source files compiles its own (its flags, such as
#     -fPIC, the export define or the fuzzer coverage of the asan preset, are its own);
#   - every program under tests/ and bench/ reuses one of two programs' headers (OrvoPchPrograms and
#     OrvoPchWxPrograms, each made once): programs share their flags (-fPIE, no export define);
#   - a library whose files must not lean on wx although it links it says so with the target
#     property ORVO_PCH_HEADER "common";
#   - the updater (src/OrvoUpdater), which includes nothing of the platform, and the fuzz targets
#     (their coverage flags differ) take none.
# ccache caches the compiles that use them with CCACHE_SLOPPINESS=pch_defines,time_macros
# (scripts/env.sh); g++ gets -fpch-preprocess, clang -fno-pch-timestamp, for the same reason.
# Off by default. With clang (the asan preset) the headers are small (13 and 34 MB) and read
# lazily: a file compiles in 15-30% less time, but switching them on changes every compile's flags,
# so the compiler cache starts cold once. With g++ the files are 80 and 200 MB and read whole by
# every compile: on an 8-core virtual machine the reading (page faults) cost what the parsing saved
# (docs/developers.md, "The build's cost"). -DORVO_PCH=ON chooses them.

option(ORVO_PCH "Precompile the common headers" OFF)
set(ORVO_PCH_MIN_SOURCES 6)
# CMake opens the generated header with "#pragma GCC system_header", which would also silence
# the warnings (and clang's lock analysis) of our own headers inside it.
set(CMAKE_PCH_PROLOGUE "")

# TRUE in out when the compile of target sees wx: it links an OrvoWx:: target, or a library whose
# usage requirements bring one.
function(_orvo_links_wx target out)
  set(seen)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    # A link-only entry brings no headers.
    if(item MATCHES "^\\$<" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^OrvoWx::")
      set(found TRUE)
      break()
    endif()
    get_target_property(usage ${item} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND queue ${usage})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_orvo_pch_options target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>
                                           $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
endfunction()

# The header of a target: quoted as is, so that the generated cmake_pch.hxx names no folder of
# this checkout and ccache can share its compile between checkouts.
function(_orvo_pch_header target out)
  _orvo_links_wx(${target} wx)
  get_target_property(kind ${target} ORVO_PCH_HEADER)
  if(wx AND NOT kind STREQUAL "common")
    set(${out} [["OrvoPlatform/gui/WxPch.h"]] PARENT_SCOPE)
  else()
    set(${out} [["OrvoPlatform/core/CommonPch.h"]] PARENT_SCOPE)
  endif()
endfunction()

# The donor of the programs' header: an object library of one empty file compiled as a program's
# file is (-fPIE), with wx's usage requirements when wx is set.
function(_orvo_pch_donor name wx)
  if(TARGET ${name})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/orvo_pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's donor for the programs.\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  if(wx)
    target_link_libraries(${name} PRIVATE OrvoWx::core)
    target_precompile_headers(${name} PRIVATE [["OrvoPlatform/gui/WxPch.h"]])
  else()
    target_link_libraries(${name} PRIVATE OrvoPlatform)
    target_precompile_headers(${name} PRIVATE [["OrvoPlatform/core/CommonPch.h"]])
  endif()
  _orvo_pch_options(${name})
endfunction()

function(orvo_precompile target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  if(imported OR NOT sources OR dir MATCHES "/src/OrvoUpdater$" OR dir MATCHES "/fuzz$" OR target MATCHES "^OrvoPch")
    return()
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(type STREQUAL "EXECUTABLE")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT rel MATCHES "^(tests|bench)(/|$)")
      return()
    endif()
    _orvo_links_wx(${target} wx)
    if(wx)
      set(donor OrvoPchWxPrograms)
    else()
      set(donor OrvoPchPrograms)
    endif()
    _orvo_pch_donor(${donor} ${wx})
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
    _orvo_pch_options(${target})
  elseif(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$" AND
         count GREATER_EQUAL ORVO_PCH_MIN_SOURCES)
    _orvo_pch_header(${target} header)
    target_precompile_headers(${target} PRIVATE ${header})
    _orvo_pch_options(${target})
  endif()
endfunction()

function(_orvo_precompile_directory dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    orvo_precompile(${target})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _orvo_precompile_directory("${subdir}")
  endforeach()
endfunction()

function(orvo_precompile_all_targets)
  if(ORVO_PCH)
    _orvo_precompile_directory("${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
