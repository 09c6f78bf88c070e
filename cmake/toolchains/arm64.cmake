# SPDX-License-Identifier: MIT
# 64-bit ARM.
set(TRELVIN_DEB_ARCH arm64)
set(TRELVIN_TRIPLET aarch64-linux-gnu)
set(TRELVIN_PROCESSOR aarch64)
set(TRELVIN_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
