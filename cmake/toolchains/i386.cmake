# SPDX-License-Identifier: MIT
# 32-bit x86: the compiler is named after i686, the multiarch folder after
# i386.
set(TRELVIN_DEB_ARCH i386)
set(TRELVIN_TRIPLET i686-linux-gnu)
set(TRELVIN_MULTIARCH i386-linux-gnu)
set(TRELVIN_PROCESSOR i686)
set(TRELVIN_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
