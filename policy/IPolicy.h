#pragma once
// A drive's policy: the image the board loads when it starts and the flags of
// each image, keyed by image file name (exact, case-sensitive; ordered by
// 16-bit code units, which on every platform is the order of the wide
// characters since they stay within U+FFFF).
//
// Threading: a policy has no lock. It is filled on the worker thread before
// anyone else can see it; once published only the window thread reads and
// changes it, and the worker writes it to the drive under the worker's mutex
// on that same thread.
// Errors: SerializeToJson throws std::runtime_error only for a name that
// cannot become UTF-8 ("Unable to convert to UTF8"); the rest never throws
// (apart from std::bad_alloc).
// Objects are released through VekDeleter::DeleteInstance by the shared
// pointer their factory returns.
#include <map>
#include <string>

#include "policy/PolicyEntry.h"

using PolicyEntryMap = std::map<std::wstring, PolicyEntry>;

class IPolicy {
public:
    virtual std::wstring GetDefaultImageName() = 0;
    virtual void SetDefaultImageName(const std::wstring& name) = 0;
    // A copy; changing it changes nothing until SetAllEntries.
    virtual PolicyEntryMap GetAllEntries() = 0;
    // Replaces every entry with a copy of entries.
    virtual void SetAllEntries(const PolicyEntryMap& entries) = 0;
    // The text of policy.json.txt for this policy, UTF-8: tab indentation,
    // line feeds, no final line feed, "default" then "discs".
    virtual std::string SerializeToJson() = 0;

    virtual ~IPolicy() = default;
};
