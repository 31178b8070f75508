#pragma once
// The small stateless text, path and byte utilities of namespace vekm:
// UTF-8 and locale conversions, case and blanks, lines and words, paths,
// byte order, hexadecimal text and MD5. See each header for its contract.
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
