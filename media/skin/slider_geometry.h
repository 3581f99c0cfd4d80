#pragma once
// The arithmetic of the skinned slider: where the thumb sits, how far the fill reaches,
// which position a point of the track means. Widths that leave no room for the thumb and
// ranges that hold nothing give the start of the track, never a division by zero.
namespace media::skin {

struct SliderGeometry {
    int clientWidth = 0;
    int margin = 0;
    int thumbWidth = 0;
    int minimum = 0;
    int maximum = 0;

    // Left edge of the thumb at a position.
    int ThumbX(int position) const;
    // Width of the fill at a position (0 at position 0), within 0 .. clientWidth.
    int FillWidth(int position) const;
    // The thumb's left edge when it follows the cursor at x.
    int ThumbXAtPoint(int x) const;
    // The position a cursor at x asks for, within minimum .. maximum + 1 (the control
    // itself keeps maximum as its largest position).
    long long PositionAtPoint(int x) const;

private:
    int Track() const;  // pixels the thumb can travel
};

}  // namespace media::skin
