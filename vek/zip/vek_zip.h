#pragma once
// Zip archive operations over minizip, shared by VekUnzip and vek_unzip. The
// archive file is read through a VekFileStream (minizip's 64-bit file
// function table over IBlockingStream).
//
// Threading: an archive handle is used by one thread at a time. Errors: all
// report by their result (and a reason text); nothing throws apart from
// std::bad_alloc.
#include <string>

#include "vek/zip/IVekZipNotify.h"
#include "vek/base/vek_buf.h"

// An open archive: minizip's handle and the file stream under it.
struct vek_zip_archive;
struct vek_tree;
using vek_zip = vek_zip_archive*;

// Null when the file cannot be opened or is not a zip archive. An archive
// without members opens too.
vek_zip vek_zip_open(const std::string& path);
// minizip's close result; 0 for null. Frees the handle.
int vek_zip_close(vek_zip archive);

// A member counts as sound only when it can be opened (stored or deflated,
// not encrypted), all of its recorded length comes out and its CRC matches.
//
// The whole member into out; name without regard to ASCII letter case.
// False when it is missing or not sound; out is then unchanged.
bool vek_zip_read_member(vek_zip archive, const std::string& name, vek_buf& out);
// True when every member is sound. False too as soon as notify (which may
// be null) answers false.
bool vek_zip_test_all(vek_zip archive, IVekZipNotify* notify);
// Extracts every member below folder (narrow, handed to the platform as it
// is), never through a link found below it. False with the reason in
// *error; see VekUnzip.h for the texts. notify (which may be null) is told
// the progress of the writing pass and may stop it ("Extraction stopped").
bool vek_zip_extract_all(vek_zip archive, const std::string& folder, std::string* error, IVekZipNotify* notify);
// The same into a folder the caller opened (vek_file.h), so that the
// folder's own path is not walked again and cannot be swapped meanwhile;
// folder names it in messages only.
bool vek_zip_extract_into(vek_zip archive, vek_tree* tree, const std::string& folder, std::string* error,
                          IVekZipNotify* notify);

// True when a member name would land inside the target folder: not absolute,
// no drive letter, no ".." segment, no backslash.
bool vek_zip_name_is_safe(const std::string& name);
