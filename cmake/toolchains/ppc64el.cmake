# SPDX-License-Identifier: MIT
# 64-bit POWER, little-endian.
set(TRELVIN_DEB_ARCH ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
