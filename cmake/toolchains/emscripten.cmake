# The web build: Debian's emscripten package (3.1.6 on Debian 12), whose
# system libraries come prebuilt, so nothing is fetched while building.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# emcc's JavaScript passes need acorn, which Debian keeps in /usr/share/nodejs:
# a node that is not Debian's looks for it elsewhere. Set for the configure
# step's own links and, through the launcher, for the build's.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
