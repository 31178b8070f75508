/*
 * Implements a byte buffer that owns one heap array. Copies and assignments from text go through
 * copy, while moves take over the pointer and leave the source empty. Whenever size_ is 0, data_
 * is null.
 */
#include "vek/base/vek_buf.h"

#include <cstring>
#include <utility>

// Relies on the default member initialisers: copy frees data_, which must already be null here.
vek_buf::vek_buf(const vek_buf& other) { copy(other.data_, other.size_); }

vek_buf::vek_buf(vek_buf&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

vek_buf::~vek_buf() { dealloc(); }

vek_buf& vek_buf::operator=(const vek_buf& other) {
    if (this != &other) copy(other.data_, other.size_);
    return *this;
}

vek_buf& vek_buf::operator=(vek_buf&& other) noexcept {
    // Without this check a self-move would free the bytes and then keep a null pointer.
    if (this != &other) {
        dealloc();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

vek_buf& vek_buf::operator=(const std::string& bytes) {
    copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return *this;
}

vek_buf& vek_buf::operator=(const char* text) {
    // Null text gives an empty buffer, since strlen must not see null.
    copy(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0u);
    return *this;
}

void vek_buf::copy(const void* src, uint32_t length) {
    // The source may lie inside this buffer, so it is read before the old
    // bytes are freed.
    uint8_t* fresh = length != 0 ? new uint8_t[length] : nullptr;
    if (length != 0) std::memcpy(fresh, src, length);
    // Freed only after the allocation succeeded, so a std::bad_alloc leaves the old content
    // intact.
    dealloc();
    data_ = fresh;
    size_ = length;
}

bool vek_buf::alloc(uint32_t length) {
    // Unlike copy, this frees first: if new throws, the buffer is left empty.
    dealloc();
    if (length == 0) return true;
    data_ = new uint8_t[length];
    size_ = length;
    return true;
}

void vek_buf::dealloc() {
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

bool vek_buf::operator==(const vek_buf& other) const {
    if (size_ != other.size_) return false;
    // Two empty buffers are equal without passing their null pointers to memcmp.
    return size_ == 0 || std::memcmp(data_, other.data_, size_) == 0;
}
