# SPDX-License-Identifier: MIT
# 32-bit ARM without a floating-point unit (ARMv5), where char is unsigned.
set(TRELVIN_DEB_ARCH armel)
set(TRELVIN_TRIPLET arm-linux-gnueabi)
set(TRELVIN_PROCESSOR arm)
set(TRELVIN_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
