// The boot checks run before any window exists: 1 to go on, 0 to end the
// start-up with exit code 0 (the failing check has shown its message).
#pragma once

struct qnApplication;

int RunBootChecks(qnApplication* application);
