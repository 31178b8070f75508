/*
 * Forwards to the static VekTimerUtil clock; start values stay with the caller.
 */
#include "vek/threads/VekTimer.h"

#include "vek/threads/VekTimerUtil.h"

uint32_t VekTimer::GetCurValMs() { return VekTimerUtil::RefreshTimer(); }
uint32_t VekTimer::GetElapsedMs(uint32_t start) { return VekTimerUtil::GetElapsedMs(start); }
