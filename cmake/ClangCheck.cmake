# clang's front end over the sources the fuzz targets are built from (every
# library and the fuzz targets themselves). The normal build uses gcc, `make fuzz`
# clang, and clang refuses some code that gcc takes (its reading of libstdc++'s
# ranges, for one): this pass makes such code fail the normal build. It only
# parses (-fsyntax-only), and a source is checked again only when it or a header
# it includes changed. Part of the default target when clang is installed.
option(KELO_CLANG_CHECK "Check the fuzz targets' sources with clang's front end too" ON)

function(kelo_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kelo_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kelo_add_clang_check)
  if(NOT KELO_CLANG_CHECK OR KELO_FUZZ OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  find_program(KELO_CLANGXX NAMES clang++-14 clang++)
  if(NOT KELO_CLANGXX)
    message(STATUS "clang++ not found: the clang check of the fuzz targets' sources is left out")
    return()
  endif()
  kelo_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(stamps)
  set(seen)
  foreach(tgt IN LISTS targets)
    get_target_property(type ${tgt} TYPE)
    # The libraries, and of the executables the fuzz targets' own sources (in the
    # normal build they are linked with a replay main instead of libFuzzer's).
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      set(pattern "\\.cpp$")
    elseif(type STREQUAL "EXECUTABLE" AND tgt MATCHES "^fuzz_" AND NOT tgt MATCHES "^fuzz_make_")
      set(pattern "/fuzz_[^/]*\\.cpp$")
    else()
      continue()
    endif()
    get_target_property(srcs ${tgt} SOURCES)
    get_target_property(dir ${tgt} SOURCE_DIR)
    set(incs "$<TARGET_PROPERTY:${tgt},INCLUDE_DIRECTORIES>")
    set(defs "$<TARGET_PROPERTY:${tgt},COMPILE_DEFINITIONS>")
    foreach(src IN LISTS srcs)
      if(NOT IS_ABSOLUTE ${src})
        set(src ${dir}/${src})
      endif()
      if(NOT src MATCHES "${pattern}" OR src IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${src})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      set(stamp ${CMAKE_BINARY_DIR}/clang-check/${rel}.stamp)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${KELO_CLANGXX} -fsyntax-only -std=c++20 -fPIC
                "$<$<BOOL:${incs}>:-I$<JOIN:${incs},;-I>>" "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>"
                -MD -MF ${stamp}.d -MT ${stamp} ${src}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${src}
        DEPFILE ${stamp}.d
        COMMENT "clang check of ${rel}"
        COMMAND_EXPAND_LISTS VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
  endforeach()
  add_custom_target(clang_check ALL DEPENDS ${stamps})
endfunction()
