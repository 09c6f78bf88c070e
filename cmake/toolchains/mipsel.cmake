# SPDX-License-Identifier: MIT
# 32-bit MIPS, little-endian, with the o32 calling convention.
set(TRELVIN_DEB_ARCH mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
