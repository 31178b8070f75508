#pragma once
// Building request paths and splitting http:// URLs.
// Threading: stateless, callable from any thread. Errors: nothing throws
// (apart from std::bad_alloc).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VekHttpUtil {

// ASCII letters and digits are kept; every other byte becomes "%" and two
// lower-case hexadecimal digits ("a b/" gives "a%20b%2f").
std::string Escape(const void* data, size_t length);

// "/" and the escaped segment for each segment, then "?" and query unchanged
// when query is not empty. Null segments give "" whatever the query.
std::string MakeURI(const std::vector<std::string>* segments, const std::string& query);

// Reads a Content-Range value of the form "bytes FIRST-LAST/TOTAL" (TOTAL may
// be "*", given back as 0). False for anything else, also for LAST below
// FIRST or a TOTAL not beyond LAST, so that a caller never trusts a range it
// would have to guess at.
bool ParseContentRange(const std::string& value, uint64_t& first, uint64_t& last, uint64_t& total);

}  // namespace VekHttpUtil

// Splits "http://host[:port][/path]". False, with host untouched, unless url
// begins with "http://" in lower case. port defaults to 80 (also for a colon
// with nothing after it) and path to "/"; the path keeps any query. The port
// is read leniently (digits picked out of the text after the colon).
bool net_parse_url(const std::string& url, std::string& host, uint32_t& port, std::string& path);
