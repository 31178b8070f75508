// Windows has no mounts a test could make without a driver: every test that
// needs a scratch volume skips there.
#include "support/ScratchVolume.h"

namespace korvid_test {

bool PrivateMediaFolder() { return false; }

ScratchVolume::ScratchVolume(const std::string& mountPoint, const std::string&, unsigned) : mountPoint_(mountPoint) {}

ScratchVolume::~ScratchVolume() = default;

bool ScratchVolume::mounted() const { return false; }

bool ScratchVolume::MoveTo(const std::string&) { return false; }

bool ScratchVolume::Unmount() { return false; }

}  // namespace korvid_test
