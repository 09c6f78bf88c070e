# SPDX-License-Identifier: MIT
# 64-bit MIPS, little-endian, with the n64 calling convention.
set(TRELVIN_DEB_ARCH mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
