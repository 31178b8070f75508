#pragma once
// An owned byte buffer handed through downloads, decryption and zip
// extraction. Copying copies the bytes. Not thread-safe: one owner at a time.
// Errors: allocation failure throws std::bad_alloc; nothing else throws.
#include <cstdint>
#include <string>

class vek_buf {
public:
    vek_buf() = default;
    vek_buf(const vek_buf& other);
    vek_buf(vek_buf&& other) noexcept;
    ~vek_buf();

    vek_buf& operator=(const vek_buf& other);
    vek_buf& operator=(vek_buf&& other) noexcept;
    // The bytes of the string or text, without a terminating NUL.
    vek_buf& operator=(const std::string& bytes);
    vek_buf& operator=(const char* text);

    // Replace the content with a copy of `length` bytes from src.
    void copy(const void* src, uint32_t length);
    // Replace the content with `length` bytes of undefined value. Always true.
    bool alloc(uint32_t length);
    // Free the bytes; afterwards data() is null and size() is 0.
    void dealloc();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    const uint8_t* data_const() const { return data_; }
    uint32_t size() const { return size_; }

    bool operator==(const vek_buf& other) const;
    bool operator!=(const vek_buf& other) const { return !(*this == other); }

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};
