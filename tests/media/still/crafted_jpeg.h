#pragma once
// Hand-made baseline JPEGs for the cases an encoder never writes: every header field can be
// set, and the scan is written bit by bit with small Huffman tables whose codes are plain
// (DC symbol i has the 3-bit code i, AC symbol i the 4-bit code i).
#include <cstdint>
#include <vector>

namespace still_test {

class ScanWriter {
public:
    void Put(uint32_t value, int bits);
    void DcSymbol(int index) { Put(static_cast<uint32_t>(index), 3); }
    void AcSymbol(int index) { Put(static_cast<uint32_t>(index), 4); }
    // Fills the current byte with one bits and appends RSTn.
    void RestartMarker(int n);
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> bytes_;
    uint32_t acc_ = 0;
    int bits_ = 0;
    void PadByte();
};

struct CraftedJpeg {
    int width = 16;
    int height = 8;
    int precision = 8;
    // Per frame component: id, sampling byte, quantisation table id.
    std::vector<uint8_t> frameComponents = {1, 0x11, 0};
    int quantTableByte = 0x00;  // precision (high half) and id of the one DQT table
    int dcTableByte = 0x00;     // class/id bytes of the two DHT tables
    int acTableByte = 0x10;
    std::vector<uint8_t> dcSymbols = {0, 1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> acSymbols = {0x00, 0xF0, 0x01, 0x02, 0x31, 0xE1, 0xF1};
    // Per scan component: selector, table byte (DC high half, AC low half).
    std::vector<uint8_t> scanComponents = {1, 0x00};
    int restartInterval = 0;
    int frameMarker = 0xC0;
    std::vector<uint8_t> extraSegments;  // raw bytes placed after the tables, before the scan
    std::vector<uint8_t> scan;

    std::vector<uint8_t> Bytes() const;
};

// Index of a symbol in CraftedJpeg's default AC list.
enum AcIndex { kEob = 0, kZrl = 1, kRun0Size1 = 2, kRun0Size2 = 3, kRun3Size1 = 4, kRun14Size1 = 5, kRun15Size1 = 6 };

}  // namespace still_test
