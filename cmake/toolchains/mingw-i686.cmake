# Cross build for Windows with Debian's MinGW-w64 for i686.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# The program's arithmetic rounds to 32-bit floats at stated points (the
# trackball, the projection's aspect). The x87 unit keeps excess precision
# where SSE rounds as written, so compute with SSE as the x86_64 build does.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
