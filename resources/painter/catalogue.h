#pragma once
// Every picture a program's resources hold, with what each one shows: the pictures of the
// skin layout table's buttons at their rectangle's size, the other looks the windows give
// those buttons, the window backgrounds, and the indicators, slider pieces, status
// pictures, list icons and event sounds.
#include "media/skin/skin_layout.h"

#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace painter {

enum class Theme { Dark, Light };
enum class Face { Normal, Hover, Pressed, Lit, Recording, RecordingPressed };
enum class ItemKind {
    Button, Background, Crop, Indicator, SliderChannel, SliderFill, SliderThumb, Status, ListIcon, ProgramIcon, Sound
};

// Which window a background draws.
enum class Design {
    Dialog,
    MonitorQuad,
    MonitorSingle,
    PlayerMain,
    Viewer16,
    Viewer9,
    Viewer4,
    Viewer1,
};

struct Item {
    int id = 0;
    ItemKind kind = ItemKind::Button;
    QSize size;
    // Buttons: the English tooltip picks the glyph, the string of labelId is the label.
    QString role;
    int labelId = 0;
    Theme theme = Theme::Dark;
    Face face = Face::Normal;
    bool iconsInLightTheme = false;
    // Backgrounds: the design, the title's key and the buttons that sit on it.
    Design design = Design::Dialog;
    QString title;
    std::vector<media::skin::SkinRect> buttonRects;
    // Crops and slider pieces: the background they are cut from and where.
    int sourceId = 0;
    QPoint origin;
    // Indicators, status pictures, list icons, slider thumbs: which one.
    QString variant;
};

struct Catalogue {
    QString program;
    std::vector<Item> items;
    QStringList problems;

    const Item* Find(int id, ItemKind kind) const;
};

// The pictures of a program. `englishStrings` gives the buttons' roles.
Catalogue BuildCatalogue(const QString& program, const QHash<int, QString>& englishStrings);

}  // namespace painter
