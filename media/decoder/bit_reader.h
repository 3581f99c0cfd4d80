#pragma once
// MSB-first bit reader over one caller buffer, read in place. Past the end of the buffer
// the stream continues with the filler 00 00 01 00 repeated without end, so every
// start-code search and every slice ends by itself; no byte at or beyond data + length is
// ever touched.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace media::decoder {

struct CoefficientReader;

class BitReader {
public:
    void Attach(const uint8_t* data, int length) {
        data_ = data;
        length_ = length > 0 ? static_cast<size_t>(length) : 0;
        Seek(0);
    }

    // At least 32 bits are loaded after every Refill/Skip of the public interface.
    uint32_t Show(int n) const { return static_cast<uint32_t>(cache_ >> (64 - n)); }  // 1..32
    uint64_t Cache() const { return cache_; }
    void Skip(int n) {  // 0..32
        cache_ = n >= 64 ? 0 : cache_ << n;
        bits_ -= n;
        if (bits_ < 32)
            Refill();
    }
    uint32_t Get(int n) {
        const uint32_t v = Show(n);
        Skip(n);
        return v;
    }
    uint32_t GetBit() { return Get(1); }
    void SkipMany(int n) {
        for (; n > 32; n -= 32)
            Skip(32);
        Skip(n);
    }

    // Consumes bits without refilling; the caller knows at least n bits are loaded.
    void SkipFast(int n) {
        cache_ <<= n;
        bits_ -= n;
    }
    // Tops the window up to at least 57 bits.
    void Refill() {
        if (bits_ > 56)
            return;
        if (static_cast<size_t>(end_ - pos_) >= 8) {
            uint64_t v;
            std::memcpy(&v, pos_, 8);
            v = __builtin_bswap64(v);
            cache_ |= v >> bits_;
            const int bytes = (64 - bits_) >> 3;
            pos_ += bytes;
            bits_ += bytes * 8;
            return;
        }
        RefillSlow();
    }
    int LoadedBits() const { return bits_; }

    void ByteAlign() { Skip(bits_ & 7); }

    // Byte offset of the next unread bit's byte (after ByteAlign: the next byte).
    size_t ByteOffset() const { return LoadedBytes() - static_cast<size_t>(bits_ >> 3); }

    // Byte-aligns, then moves to the next 00 00 01 prefix (not consumed).
    void NextStartCode() {
        ByteAlign();
        size_t at = ByteOffset();
        if (at < length_) {
            const size_t found = FindPrefix(at);
            Seek(found);
            return;
        }
        // Inside the filler: its start codes lie every four bytes from the buffer's end.
        Seek(length_ + ((at - length_ + 3) & ~size_t{3}));
    }

    // Reads no further than the buffer, then the filler. Also used after a search.
    void Seek(size_t offset) {
        if (offset <= length_) {
            pos_ = data_ + offset;
            fillerBytes_ = 0;
        } else {
            pos_ = data_ + length_;
            fillerBytes_ = offset - length_;
        }
        end_ = data_ + length_;
        cache_ = 0;
        bits_ = 0;
        Refill();
    }

    // True when only the filler is left from here.
    bool AtFiller() const { return ByteOffset() >= length_; }

private:
    friend struct CoefficientReader;

    size_t LoadedBytes() const { return static_cast<size_t>(pos_ - data_) + fillerBytes_; }

    void RefillSlow() {
        while (bits_ <= 56) {
            uint8_t byte;
            if (pos_ < end_) {
                byte = *pos_++;
            } else {
                static constexpr uint8_t kFiller[4] = {0x00, 0x00, 0x01, 0x00};
                byte = kFiller[fillerBytes_ & 3];
                ++fillerBytes_;
            }
            cache_ |= static_cast<uint64_t>(byte) << (56 - bits_);
            bits_ += 8;
        }
    }

    // First offset >= from holding 00 00 01 inside the buffer, else the buffer's end (where
    // the filler starts with one).
    size_t FindPrefix(size_t from) const {
        const uint8_t* p = data_ + from;
        const uint8_t* const end = data_ + length_;
        while (end - p >= 3) {
            const void* one = std::memchr(p + 2, 0x01, static_cast<size_t>(end - p - 2));
            if (!one)
                break;
            const uint8_t* q = static_cast<const uint8_t*>(one);
            if (q[-1] == 0 && q[-2] == 0)
                return static_cast<size_t>(q - 2 - data_);
            p = q - 1;
        }
        return length_;
    }

    const uint8_t* data_ = nullptr;
    const uint8_t* pos_ = nullptr;
    const uint8_t* end_ = nullptr;
    size_t length_ = 0;
    size_t fillerBytes_ = 0;
    uint64_t cache_ = 0;
    int bits_ = 0;
};

}  // namespace media::decoder
