#pragma once
// Starting and joining threads. The handle is opaque to callers; it stays
// valid until vek_wait_thread succeeds.

struct vek_thread_impl;
using vek_thread_handle = vek_thread_impl*;
using vek_thread_entry = void* (*)(void*);

// Starts entry(argument) on a new thread at once. True if the thread runs.
bool vek_create_thread(vek_thread_handle* handle, vek_thread_entry entry, void* argument);

// Waits without limit for the thread to end and frees the handle. True only
// if both succeeded; on failure the handle stays valid.
bool vek_wait_thread(vek_thread_handle handle);
