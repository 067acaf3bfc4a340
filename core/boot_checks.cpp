#include "core/boot_checks.h"

#include "core/application.h"

// The individual checks (drive, display, single instance, colour depth, first
// run) are filled in with the system information they need; until then the
// start-up goes on.
int RunBootChecks(qnApplication* application) { return application ? 1 : 0; }
