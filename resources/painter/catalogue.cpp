/*
 * Turns a program's skin layout table and the built-in style list into one flat list of pictures
 * to draw. BuildCatalogue finds both by the program's name, then adds the window backgrounds, the
 * extra pictures, the buttons' own looks, their other looks and the extra buttons, in that order.
 * The order matters: whoever draws the list front to back has a background ready before the pieces
 * cut from it, and for a shared id the first entry decides what is drawn. Conflicts and gaps go
 * into Catalogue::problems as text and building carries on, except for an unknown program.
 */
#include "catalogue.h"

#include <cstdlib>

namespace painter {

namespace {

using media::skin::SkinLayoutTable;
using media::skin::SkinLook;
using media::skin::SkinRect;

// Style of one window, matched by `window` against the window names of the layout table. `size` is
// both the size of the background picture and the limit its button rectangles are checked against.
struct WindowStyle {
    const char* window;
    Theme theme;
    Design design;
    const char* title;  // key of the title drawn in the window's header; empty: none
    QSize size;
    bool iconsInLightTheme = false;
};

// A picture listed by hand because it is no button of the layout table. sourceId and origin matter
// only for the kinds cut from a background: the clock crop of 185x45 at {679, 96} in picture 130
// covers x 679 to 863 and y 96 to 140.
struct ExtraPicture {
    int id;
    ItemKind kind;
    QSize size;
    const char* variant;
    int sourceId = 0;
    QPoint origin = {};
};

// The first entry of `windows` has to be the main window, because the table's extra buttons take
// their theme from it.
struct ProgramStyle {
    const char* program;
    std::vector<WindowStyle> windows;
    std::vector<ExtraPicture> extras;
};

// Status pictures are drawn at the size of a channel window of the quad layout.
constexpr QSize kStatusSize(320, 240);

// Built on the first call and kept until the program ends, so BuildCatalogue can hold plain
// pointers into the list.
const std::vector<ProgramStyle>& Styles() {
    static const std::vector<ProgramStyle> styles = {
        {"TAVO_4CH",
         {
             {"main", Theme::Dark, Design::MonitorQuad, "", {880, 690}},
             {"main-single", Theme::Dark, Design::MonitorSingle, "", {880, 690}},
             {"address-book", Theme::Light, Design::Dialog, "Address Book", {310, 495}},
             {"record-settings", Theme::Light, Design::Dialog, "Recording Settings", {435, 235}},
             {"environment", Theme::Light, Design::Dialog, "Environment Settings", {490, 259}},
             {"search", Theme::Light, Design::Dialog, "Search", {490, 215}},
             {"backup-search", Theme::Light, Design::Dialog, "Backup Search", {490, 215}},
             {"playback-control", Theme::Light, Design::Dialog, "Playback", {198, 214}, true},
             {"capture", Theme::Light, Design::Dialog, "Capture", {550, 295}},
             {"disk-space", Theme::Light, Design::Dialog, "Disk Space", {400, 240}},
             {"search-results", Theme::Light, Design::Dialog, "Search Results", {600, 390}},
             {"backup", Theme::Light, Design::Dialog, "Backup", {600, 390}},
         },
         {
             {351, ItemKind::Crop, {185, 45}, "clock", 130, {679, 96}},
             {383, ItemKind::Crop, {162, 23}, "mode", 130, {690, 169}},
             {247, ItemKind::Indicator, {24, 22}, "motion"},
             {246, ItemKind::Indicator, {24, 22}, "sensor"},
             {391, ItemKind::SliderChannel, {85, 40}, "", 130, {575, 571}},
             {389, ItemKind::SliderFill, {85, 40}, "", 130, {575, 571}},
             {388, ItemKind::SliderThumb, {12, 20}, "normal"},
             {390, ItemKind::SliderThumb, {12, 20}, "active"},
             {344, ItemKind::Status, kStatusSize, "idle"},
             {333, ItemKind::Status, kStatusSize, "connecting"},
             {334, ItemKind::Status, kStatusSize, "failed"},
             {416, ItemKind::Status, kStatusSize, "video-loss"},
             {420, ItemKind::Status, kStatusSize, "no-video"},
             {408, ItemKind::Sound, {}, "chime"},
             {405, ItemKind::ProgramIcon, {48, 48}, ""},  // the information box shows it
         }},
        {"Zelpo_4CH",
         {
             {"main", Theme::Dark, Design::PlayerMain, "", {950, 730}},
             {"search", Theme::Light, Design::Dialog, "File Search", {490, 375}},
             {"capture", Theme::Light, Design::Dialog, "Capture", {550, 295}},
         },
         {
             {387, ItemKind::Indicator, {25, 22}, "motion"},
             {383, ItemKind::Indicator, {25, 22}, "sensor"},
             {255, ItemKind::SliderChannel, {85, 32}, "", 369, {727, 630}},
             // The player's 389 is its Print button, so its slider fill has an id of its own.
             {253, ItemKind::SliderFill, {85, 32}, "", 369, {727, 630}},
             {254, ItemKind::SliderThumb, {12, 20}, "normal"},
             {256, ItemKind::SliderThumb, {12, 20}, "active"},
             {399, ItemKind::ListIcon, {16, 16}, "recording"},
             {400, ItemKind::ListIcon, {16, 16}, "still"},
             {409, ItemKind::Status, kStatusSize, "no-video"},
             {262, ItemKind::Status, kStatusSize, "no-video"},
         }},
        {"Brenlo_4CH",
         {
             {"main", Theme::Dark, Design::Viewer16, "", {1024, 768}},
             {"main-9", Theme::Dark, Design::Viewer9, "", {1024, 768}},
             {"main-4", Theme::Dark, Design::Viewer4, "", {1024, 768}},
             {"main-1", Theme::Dark, Design::Viewer1, "", {1024, 768}},
             {"channel-list", Theme::Light, Design::Dialog, "DVR Channel List", {560, 545}},
             {"record-settings", Theme::Light, Design::Dialog, "Recording Settings", {435, 235}},
             {"setup", Theme::Light, Design::Dialog, "Setup", {490, 375}},
             {"capture", Theme::Light, Design::Dialog, "Capture", {550, 295}},
             {"disk-space", Theme::Light, Design::Dialog, "Disk Space", {400, 240}},
         },
         {
             {281, ItemKind::Crop, {145, 45}, "clock", 287, {864, 111}},
             {340, ItemKind::Indicator, {24, 22}, "motion"},
             {339, ItemKind::Indicator, {24, 22}, "sensor"},
             {380, ItemKind::Status, kStatusSize, "idle"},
             {382, ItemKind::Status, kStatusSize, "connecting"},
             {381, ItemKind::Status, kStatusSize, "failed"},
             {441, ItemKind::Status, kStatusSize, "no-video"},
             {440, ItemKind::Sound, {}, "chime"},
             {128, ItemKind::ProgramIcon, {48, 48}, ""},  // the window's icon and the information box's
         }},
    };
    return styles;
}

// Keeps an id to one entry across all kinds, not per kind. The output files are named by id alone,
// so a button and a background with the same id would land in the same PNG file.
class Builder {
public:
    explicit Builder(Catalogue& catalogue) : catalogue_(catalogue) {}

    // A picture several rows share is drawn once. Rows that share one at sizes a pixel
    // or two apart (the two browse buttons of a settings dialog) get the larger size: a
    // button shows its picture from the top left corner.
    void Add(const Item& item) {
        // Only the size of a known entry can change. Its face, role and theme stay those of the
        // first caller, so the order of the Add calls decides them.
        for (Item& known : catalogue_.items) {
            if (known.id != item.id)
                continue;
            // With 60x22 known and 62x21 wanted the differences are -2 and 1, both within kSlack,
            // and the entry grows to 62x22. With 63x22 wanted instead, the width differs by 3 and
            // a problem is noted. The comparison is with the size as grown so far, not with the
            // first one.
            const QSize difference = known.size - item.size;
            if (known.kind != item.kind || std::abs(difference.width()) > kSlack || std::abs(difference.height()) > kSlack)
                catalogue_.problems << QStringLiteral("picture %1 is wanted as two different pictures").arg(item.id);
            else
                known.size = known.size.expandedTo(item.size);
            return;
        }
        catalogue_.items.push_back(item);
    }

private:
    static constexpr int kSlack = 2;

    Catalogue& catalogue_;
};

// The control id serves twice: its English string becomes the role, which is the same in every
// language, and the id itself is kept so that the label can be looked up per language. An id
// without an English string gives an empty role, which main reports before it draws anything.
Item ButtonItem(int id, const SkinRect& rect, int controlId, const QHash<int, QString>& english, Theme theme,
                bool iconsInLightTheme, Face face) {
    Item item;
    item.id = id;
    item.kind = ItemKind::Button;
    item.size = QSize(rect.Width(), rect.Height());
    item.role = english.value(controlId);
    item.labelId = controlId;
    item.theme = theme;
    item.face = face;
    item.iconsInLightTheme = iconsInLightTheme;
    return item;
}

}  // namespace

// The pointer leads into `items`, so it holds only until the next picture is added. Returns null
// if the id is absent or belongs to another kind.
const Item* Catalogue::Find(int id, ItemKind kind) const {
    for (const Item& item : items)
        if (item.id == id && item.kind == kind)
            return &item;
    return nullptr;
}

// The result is fit for drawing only if `problems` is empty; with problems noted, the items may be
// incomplete or inconsistent.
Catalogue BuildCatalogue(const QString& program, const QHash<int, QString>& englishStrings) {
    Catalogue catalogue;
    catalogue.program = program;
    const SkinLayoutTable* table = media::skin::SkinLayoutByProgram(program.toStdString());
    const ProgramStyle* style = nullptr;
    for (const auto& candidate : Styles())
        if (program == QLatin1String(candidate.program))
            style = &candidate;
    // A program needs both a layout table and a style entry; with either one absent there is
    // nothing to build from, so the catalogue comes back without items.
    if (!table || !style) {
        catalogue.problems << QStringLiteral("no skin for program %1").arg(program);
        return catalogue;
    }
    Builder builder(catalogue);

    // Backgrounds first: crops and slider pieces are cut from them.
    std::vector<const WindowStyle*> styleOfRow(table->rows.size(), nullptr);
    // Besides adding the backgrounds, this pass fills styleOfRow, which the button passes below
    // need to know the theme of each row.
    for (const auto& window : table->windows) {
        const WindowStyle* windowStyle = nullptr;
        for (const auto& candidate : style->windows)
            if (QLatin1String(candidate.window) == QLatin1String(window.name))
                windowStyle = &candidate;
        if (!windowStyle) {
            catalogue.problems << QStringLiteral("window %1 has no style").arg(QLatin1String(window.name));
            continue;
        }
        Item background;
        background.id = window.background;
        background.kind = ItemKind::Background;
        background.size = windowStyle->size;
        background.design = windowStyle->design;
        background.title = QString::fromLatin1(windowStyle->title);
        background.theme = windowStyle->theme;
        // The rows of a window are a contiguous range: firstRow 10 and rowCount 3 mean rows 10, 11
        // and 12.
        for (int row = window.firstRow; row < window.firstRow + window.rowCount; ++row) {
            const SkinRect& rect = table->rows[row].rect;
            background.buttonRects.push_back(rect);
            // Touching the edge is allowed: on a background 880 wide a right edge of 880 passes
            // and 881 is reported.
            if (rect.left < 0 || rect.top < 0 || rect.right > background.size.width() ||
                rect.bottom > background.size.height())
                catalogue.problems << QStringLiteral("row %1 lies outside background %2").arg(row).arg(window.background);
            // Windows may share rows. The first window with a style keeps the row, so the order of
            // the table's windows decides the theme of a shared button.
            if (!styleOfRow[row])
                styleOfRow[row] = windowStyle;
        }
        builder.Add(background);
    }
    for (const auto& extra : style->extras) {
        Item item;
        item.id = extra.id;
        item.kind = extra.kind;
        item.size = extra.size;
        item.variant = QString::fromLatin1(extra.variant);
        item.sourceId = extra.sourceId;
        item.origin = extra.origin;
        item.theme = Theme::Dark;
        // These kinds are copied out of a background, so their source must already be in the
        // catalogue, and as a background: the same id under another kind does not count.
        if (extra.kind == ItemKind::Crop || extra.kind == ItemKind::SliderChannel || extra.kind == ItemKind::SliderFill) {
            if (!catalogue.Find(extra.sourceId, ItemKind::Background))
                catalogue.problems << QStringLiteral("picture %1 is cut from a missing background").arg(extra.id);
        }
        builder.Add(item);
    }

    // The table's own looks, then the other looks the windows give their buttons.
    for (int row = 0; row < table->RowCount(); ++row) {
        const auto& entry = table->rows[row];
        const WindowStyle* windowStyle = styleOfRow[row];
        // A row that no styled window covers has no theme to draw with, so its buttons are left
        // out.
        if (!windowStyle)
            continue;
        // Button pictures take the full size of the row's rectangle, and the three looks of a row
        // differ only in id and face.
        auto add = [&](int id, Face face) {
            builder.Add(ButtonItem(id, entry.rect, entry.controlId, englishStrings, windowStyle->theme,
                                   windowStyle->iconsInLightTheme, face));
        };
        add(entry.look.normal, Face::Normal);
        add(entry.look.hover, Face::Hover);
        add(entry.look.pressed, Face::Pressed);
    }
    // Each variant refers back to a row for its rectangle, control id and window style. Where a
    // variant reuses an id of the row's own looks, the entry added above stays and keeps its face.
    for (const auto& variant : table->variants) {
        const auto& entry = table->rows[variant.row];
        const WindowStyle* windowStyle = styleOfRow[variant.row];
        if (!windowStyle)
            continue;
        // A recording button keeps its recording face under the mouse and has a pressed face of
        // its own. Variants of the other kinds are lit both at rest and under the mouse, and share
        // the ordinary pressed face.
        const bool recording = variant.kind == media::skin::LookKind::Recording;
        auto add = [&](int id, Face face) {
            builder.Add(ButtonItem(id, entry.rect, entry.controlId, englishStrings, windowStyle->theme,
                                   windowStyle->iconsInLightTheme, face));
        };
        add(variant.look.normal, recording ? Face::Recording : Face::Lit);
        add(variant.look.hover, recording ? Face::Recording : Face::Lit);
        add(variant.look.pressed, recording ? Face::RecordingPressed : Face::Pressed);
    }
    // Extra buttons carry their own rectangle and control id instead of a row, so no window style
    // can be looked up for them and the first listed window stands in. The off look gives the
    // three ordinary faces, and the resting picture of the on look is the lit one.
    for (const auto& extra : table->extraButtons) {
        const WindowStyle* main = &style->windows.front();
        auto add = [&](int id, Face face) {
            builder.Add(ButtonItem(id, extra.rect, extra.controlId, englishStrings, main->theme, false, face));
        };
        add(extra.off.normal, Face::Normal);
        add(extra.off.hover, Face::Hover);
        add(extra.off.pressed, Face::Pressed);
        add(extra.on.normal, Face::Lit);
    }
    return catalogue;
}

}  // namespace painter
