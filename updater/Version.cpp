/*
 * Builds a version from three numbers and renders it as text: "v", then the three parts joined by
 * dots.
 */
#include "updater/Version.h"

#include "vek/text/numstr.h"

std::shared_ptr<IVersion> Version::CreateInstance(uint32_t major, uint32_t minor, uint32_t build) {
    // The pointer goes in as Version*, which converts to the VekDeleter* the deleter takes. A
    // default delete could not reach the private destructor.
    return std::shared_ptr<IVersion>(new Version(major, minor, build), VekDeleter::deleter());
}

Version::Version(uint32_t major, uint32_t minor, uint32_t build) : major_(major), minor_(minor), build_(build) {}

void Version::DeleteInstance() { delete this; }

std::string Version::GetString() const {
    return "v" + numstr::ToStr(major_) + "." + numstr::ToStr(minor_) + "." + numstr::ToStr(build_);
}

uint32_t Version::GetMajor() const { return major_; }

uint32_t Version::GetMinor() const { return minor_; }

uint32_t Version::GetBuild() const { return build_; }
