# A generator that the build runs on the build machine (the mesh's, the
# resource table's): built from its folder with the build's own compiler, or,
# in a cross build, whose compiler makes programs that cannot run here, as a
# project of its own with the host's default compiler.
#
#   shell_viewer_host_tool(<name> <folder>)
#
# <name> is the folder's executable. Sets <name>_PROGRAM, the program to run
# (a path, or a generator expression), and <name>_TARGET, the target a
# command that runs it depends on.
function(shell_viewer_host_tool name folder)
  if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(binary_dir ${CMAKE_CURRENT_BINARY_DIR}/host-${name})
    set(program ${binary_dir}/${name}${CMAKE_HOST_EXECUTABLE_SUFFIX})
    ExternalProject_Add(${name}_for_host
      SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${folder}
      BINARY_DIR ${binary_dir}
      # Built as the native build builds it (and without -O3, under which GCC
      # 12 warns falsely about std::string copies).
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${program}
      BUILD_ALWAYS ON)
    set(${name}_PROGRAM ${program} PARENT_SCOPE)
    set(${name}_TARGET ${name}_for_host PARENT_SCOPE)
  else()
    add_subdirectory(${folder})
    set(${name}_PROGRAM $<TARGET_FILE:${name}> PARENT_SCOPE)
    set(${name}_TARGET ${name} PARENT_SCOPE)
  endif()
endfunction()
