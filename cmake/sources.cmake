# SPDX-License-Identifier: MIT
# The program's sources, for every build that compiles them: the product,
# its tests and benchmarks, and the fuzzing build, so that a new file in
# src/ reaches all of them.  trelvin_main holds main; trelvin_parts the
# rest, for the programs that bring a main of their own.
file(GLOB trelvin_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/*.cpp)
set(trelvin_main ${CMAKE_CURRENT_LIST_DIR}/../src/trelvin.cpp)
list(REMOVE_ITEM trelvin_parts ${trelvin_main})
