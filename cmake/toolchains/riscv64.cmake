# SPDX-License-Identifier: MIT
# 64-bit RISC-V.
set(TRELVIN_DEB_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
