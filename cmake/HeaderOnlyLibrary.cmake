# Header-only libraries (JSON, SIMDe) need no build for the target, so even
# a cross build takes them from the build machine's Debian packages. Only
# the library's own directory is exposed, through a link in the build tree,
# never the whole of /usr/include, whose C library headers would shadow
# the cross compiler's.
#
# header_only_library(<target> <subdirectory> <probe header>) defines the
# INTERFACE target <target> and sets <target>_FOUND.
function(header_only_library target subdirectory probe)
  header_only_stage(${target} ${subdirectory}/${probe} ${subdirectory})
  set(${target}_FOUND ${${target}_FOUND} PARENT_SCOPE)
endfunction()

# The same of a library that is one header at the top of the include
# directory (xxhash.h): the stage holds a link to that file alone.
#
# header_only_file(<target> <header>) defines the INTERFACE target <target>
# and sets <target>_FOUND.
function(header_only_file target header)
  header_only_stage(${target} ${header} ${header})
  set(${target}_FOUND ${${target}_FOUND} PARENT_SCOPE)
endfunction()

# Both: finds <probe> on the build machine, links the <entry> beside it
# (a directory or a header) into the target's stage, and makes the target.
function(header_only_stage target probe entry)
  find_path(${target}_ROOT ${probe} NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${target}_ROOT)
    set(${target}_FOUND FALSE PARENT_SCOPE)
    return()
  endif()
  set(stage ${CMAKE_BINARY_DIR}/header_only/${target})
  file(MAKE_DIRECTORY ${stage})
  if(NOT EXISTS ${stage}/${entry})
    file(CREATE_LINK ${${target}_ROOT}/${entry} ${stage}/${entry} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${stage})
  set(${target}_FOUND TRUE PARENT_SCOPE)
endfunction()
