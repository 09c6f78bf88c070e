# SPDX-License-Identifier: MIT
# IBM Z: 64-bit and big-endian.
set(TRELVIN_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
