// qvr: runs the game whose data lies in the current folder. The process main
// thread runs the window server; the engine's user-interface entry runs on a
// thread of its own.
#include "core/application.h"
#include "platform/ui/run_window_server.h"

int main() { return pf::RunWindowServer(WinMain); }
