#pragma once
// Memory streams and their factory in one include.
#include "vek/streams/VekMemStream.h"
#include "vek/streams/VekMemStreamFactory.h"
