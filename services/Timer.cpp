/*
 * Answers each tick request with a new VekTimerUtil::RefreshTimer call, keeping no value in
 * between.
 */
#include "services/Timer.h"

#include "vek/threads/VekTimerUtil.h"

std::shared_ptr<ITimer> Timer::CreateInstance() { return std::shared_ptr<ITimer>(new Timer(), VekDeleter::deleter()); }

void Timer::DeleteInstance() { delete this; }

uint32_t Timer::GetTicksMs() { return VekTimerUtil::RefreshTimer(); }
