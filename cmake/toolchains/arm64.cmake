# SPDX-License-Identifier: MIT
# 64-bit ARM.
set(TRELVIN_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
