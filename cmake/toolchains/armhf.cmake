# SPDX-License-Identifier: MIT
# 32-bit ARM with hardware floating point, where char is unsigned.
set(TRELVIN_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
