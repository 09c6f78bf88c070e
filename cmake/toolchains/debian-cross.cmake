# SPDX-License-Identifier: MIT
# A build for another Debian architecture with Debian's cross compiler,
# the target's libraries from multiarch, and every test run under
# qemu-user.  The architecture's own file sets TRELVIN_DEB_ARCH (Debian's
# name); its other names come from the release's table of architectures.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../../release/architectures names
     REGEX "^${TRELVIN_DEB_ARCH} ")
if(NOT names)
  message(FATAL_ERROR "release/architectures has no ${TRELVIN_DEB_ARCH}")
endif()
string(REGEX REPLACE " +" ";" names "${names}")
list(GET names 1 TRELVIN_TRIPLET)
list(GET names 2 TRELVIN_MULTIARCH)
list(GET names 3 TRELVIN_PROCESSOR)
list(GET names 4 TRELVIN_QEMU)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TRELVIN_PROCESSOR})
set(CMAKE_C_COMPILER ${TRELVIN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRELVIN_TRIPLET}-g++)
# qemu finds the target's loader and libraries where multiarch put them.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TRELVIN_QEMU})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TRELVIN_DEB_ARCH})
# A static build can take the libraries from a folder that release/sysroot
# filled instead, named by TRELVIN_SYSROOT in the environment.
set(TRELVIN_SYSROOT $ENV{TRELVIN_SYSROOT})
if(TRELVIN_SYSROOT)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TRELVIN_SYSROOT})
endif()
set(ENV{PKG_CONFIG_LIBDIR}
    ${TRELVIN_SYSROOT}/usr/lib/${TRELVIN_MULTIARCH}/pkgconfig:${TRELVIN_SYSROOT}/usr/share/pkgconfig)
