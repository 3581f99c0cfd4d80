#pragma once
// Draws the pictures of the catalogue: one palette, one button shape, vector glyphs.
#include "catalogue.h"

#include <QImage>
#include <QString>

#include <functional>

namespace painter {

// The texts a picture may carry: a string of the language's table, or one of the
// painter's own words (titles, status texts) in that language.
struct Wording {
    std::function<QString(int)> string;
    std::function<QString(const QString&)> word;
};

// Draws a picture of any kind but sounds. `backgroundOf` gives a background already
// drawn, for the pictures cut from one.
QImage DrawItem(const Item& item, const Wording& wording, const std::function<QImage(int)>& backgroundOf);

}  // namespace painter
