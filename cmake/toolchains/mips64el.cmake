# SPDX-License-Identifier: MIT
# 64-bit MIPS, little-endian, with the n64 calling convention.
set(TRELVIN_DEB_ARCH mips64el)
set(TRELVIN_TRIPLET mips64el-linux-gnuabi64)
set(TRELVIN_PROCESSOR mips64)
set(TRELVIN_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
