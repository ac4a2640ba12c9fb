#pragma once

#include "capture/pendingwait.h"

#include <QString>

// What the receive-buffer box says of its bytes: what they wait for and
// how to move them into the log; empty when nothing waits.
[[nodiscard]] QString WaitingText(const PendingWait &waiting);
