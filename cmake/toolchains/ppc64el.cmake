# SPDX-License-Identifier: MIT
# 64-bit POWER, little-endian.
set(TRELVIN_DEB_ARCH ppc64el)
set(TRELVIN_TRIPLET powerpc64le-linux-gnu)
set(TRELVIN_PROCESSOR ppc64le)
set(TRELVIN_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
