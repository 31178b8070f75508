#pragma once
// The current user's per-user application-data folder. Reads the process
// environment, so call it while no other thread changes the environment.
// Reports by its result; never throws (apart from std::bad_alloc).
#include <string>

namespace vekm {

// Sets path to the user's data folder joined with name by "/" and creates it
// (missing parents too); an existing folder is success. False when the
// platform names no usable data folder (path is then left as it was) or the
// folder cannot be created (path is set all the same).
bool create_user_data_folder(std::string& path, const std::string& name);
// The same with wide strings; path is empty when the narrow form failed.
bool create_user_data_folder(std::wstring& path, const std::wstring& name);

}  // namespace vekm
