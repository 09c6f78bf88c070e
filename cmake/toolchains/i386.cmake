# SPDX-License-Identifier: MIT
# 32-bit x86.
set(TRELVIN_DEB_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
