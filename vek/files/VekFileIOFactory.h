#pragma once
// Makes the file and folder service object. Stateless; any thread.
#include <memory>

#include "vek/files/IVekFileIO.h"

class VekFileIOFactory {
public:
    // Never returns an empty pointer.
    static std::shared_ptr<IVekFileIO> CreateInstance();
};
