# For a Windows build: a setup program made with NSIS and a zip of the program
# and the README, both in packages/ of the build directory
# (cmake --build ... --target windows_packages).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(arch win64)
else()
  set(arch win32)
endif()
set(base shell-viewer-${PROJECT_VERSION}-${arch})
set(out ${PROJECT_BINARY_DIR}/packages)

# What is shipped carries no symbols: a third of the size.
set(stage ${CMAKE_CURRENT_BINARY_DIR}/${base})
add_custom_command(
  OUTPUT ${stage}/shell-viewer.exe ${stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_STRIP} -o ${stage}/shell-viewer.exe $<TARGET_FILE:${SHELL_VIEWER_PROGRAM_NAME}>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${stage}/README.md
  DEPENDS ${SHELL_VIEWER_PROGRAM_NAME} ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)

add_custom_command(
  OUTPUT ${out}/${base}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${out}/${base}.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${out}/${base}.zip --format=zip ${base}/shell-viewer.exe ${base}/README.md
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS ${stage}/shell-viewer.exe ${stage}/README.md
  VERBATIM)
set(packages ${out}/${base}.zip)

find_program(SHELL_VIEWER_MAKENSIS makensis)
if(SHELL_VIEWER_MAKENSIS)
  set(version_quad ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  foreach(part PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      string(APPEND version_quad .0)
    else()
      string(APPEND version_quad .${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  set(script ${CMAKE_CURRENT_SOURCE_DIR}/shell-viewer.nsi)
  add_custom_command(
    OUTPUT ${out}/${base}-setup.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${SHELL_VIEWER_MAKENSIS} -V2 -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${version_quad} -DARCH=${arch}
            -DEXE=${stage}/shell-viewer.exe -DICON=${SHELL_VIEWER_ICON}
            -DPUBLISHER=${SHELL_VIEWER_PUBLISHER} -DOUTFILE=${out}/${base}-setup.exe
            ${script}
    DEPENDS ${script} ${stage}/shell-viewer.exe ${SHELL_VIEWER_ICON}
    VERBATIM)
  list(APPEND packages ${out}/${base}-setup.exe)
else()
  message(STATUS "makensis not found: no setup program (Debian package nsis)")
endif()

add_custom_target(windows_packages DEPENDS ${packages})
