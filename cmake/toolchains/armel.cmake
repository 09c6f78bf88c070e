# SPDX-License-Identifier: MIT
# 32-bit ARM without a floating-point unit (ARMv5), where char is unsigned.
set(TRELVIN_DEB_ARCH armel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
