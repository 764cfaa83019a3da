# Cross build for Debian arm64 on an amd64 Debian: Debian's cross compilers
# (crossbuild-essential-arm64) and the arm64 libraries of a multiarch system
# (dpkg --add-architecture arm64; libsdl2-dev:arm64, libgl-dev:arm64,
# libx11-dev:arm64, libwayland-dev:arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
# The arm64 .pc files, from the multiarch library folders.
set(PKG_CONFIG_EXECUTABLE ${triplet}-pkg-config CACHE FILEPATH "pkg-config for arm64")

# No find root: multiarch keeps arm64's libraries beside the host's, in
# lib/aarch64-linux-gnu, which CMake searches (the compiler names that folder)
# and never the host's lib/x86_64-linux-gnu. Headers are shared.
