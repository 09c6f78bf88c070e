# SPDX-License-Identifier: MIT
# 32-bit MIPS, little-endian, with the o32 calling convention.
set(TRELVIN_DEB_ARCH mipsel)
set(TRELVIN_TRIPLET mipsel-linux-gnu)
set(TRELVIN_PROCESSOR mipsel)
set(TRELVIN_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
