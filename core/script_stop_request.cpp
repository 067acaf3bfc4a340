/*
 * Keeps one process-wide stop flag in an atomic, so a thread can raise it while a running script
 * holds the engine lock.
 */
#include "core/script_stop_request.h"

#include <atomic>

namespace qn {
namespace {

std::atomic<bool> g_stop_requested{false};

}  // namespace

void RequestScriptStop() { g_stop_requested.store(true, std::memory_order_release); }

void ClearScriptStopRequest() { g_stop_requested.store(false, std::memory_order_release); }

bool IsScriptStopRequested() { return g_stop_requested.load(std::memory_order_acquire); }

}  // namespace qn
