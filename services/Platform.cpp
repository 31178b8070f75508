/*
 * Creates the platform service, whose private destructor runs only through DeleteInstance.
 */
#include "services/Platform.h"

std::shared_ptr<IPlatform> Platform::CreateInstance() {
    return std::shared_ptr<IPlatform>(new Platform(), VekDeleter::deleter());
}

void Platform::DeleteInstance() { delete this; }
