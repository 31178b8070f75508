#pragma once
// Memory streams and their factory in one include.
#include "vek/VekMemStream.h"
#include "vek/VekMemStreamFactory.h"
