// SPDX-License-Identifier: MIT
#ifndef TRELVIN_SANDBOX_H
#define TRELVIN_SANDBOX_H

// Gives up, for good, every right but reading INPUT, writing standard
// output and error, using memory and exiting; where the system offers no
// way to, does nothing.
void enter_sandbox(int input);

#endif
