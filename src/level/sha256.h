// src/level/sha256.h — SHA-256, for telling one level's files from another's.
#pragma once
#include <cstddef>
#include <cstdint>

struct SHA256 {
    uint32_t h[8];
    uint64_t length;  // bytes taken so far
    unsigned char block[64];
    size_t used;  // bytes of block filled
};

void sha256_begin(SHA256 *s);
void sha256_add(SHA256 *s, const void *data, size_t n);
void sha256_end(SHA256 *s, unsigned char digest[32]);
// The digest as 64 lowercase hex digits and a terminating zero.
void sha256_hex(const unsigned char digest[32], char hex[65]);
