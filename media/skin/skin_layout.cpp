/*
 * Holds the button rectangles and pictures of three programs as tables, one builder for each, and
 * hands them out by program. The rows of a table form one flat list, and its windows and look
 * variants point into that list by index, so inserting or moving a row means renumbering them. A
 * table is built on first request, passed through CheckSkinLayout and then kept; one with a
 * problem ends the program at that point.
 */
#include "media/skin/skin_layout.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace media::skin {

namespace {

// Variants whose pictures are the row's own hover picture shown as its normal one.
SkinLookVariant Lit(const SkinLayoutTable& table, int row) {
    // The row is read without a range check, so the rows must be filled in before the first call.
    // Row 0 of the first table, 144/166/145, becomes 145/166/145: the pressed picture stays.
    const SkinLook& look = table.rows[row].look;
    return {row, {look.hover, look.pressed, look.hover}, LookKind::Active};
}

// Returns the same table it was given, or prints every problem and ends the program, so one run
// shows all there is to correct.
const SkinLayoutTable& Checked(const SkinLayoutTable& table) {
    const auto problems = CheckSkinLayout(table);
    if (!problems.empty()) {
        for (const auto& problem : problems)
            std::fprintf(stderr, "skin layout %s: %s\n", table.program.c_str(), problem.c_str());
        std::abort();
    }
    return table;
}

SkinLayoutTable BuildMonitorLayout() {
    SkinLayoutTable table;
    table.program = "TAVO_4CH";
    // Each row is a control id, its normal, pressed and hover pictures, and its left, top, right
    // and bottom edges. The number after a row is its index, as used below. Ids must be unique in
    // the table; pictures may repeat (rows 25 to 28), and so may rectangles in different windows
    // (rows 64 and 66).
    table.rows = {
        {700, {144, 166, 145}, {80, 570, 123, 617}},  // 0 "CH1"
        {701, {147, 146, 148}, {135, 570, 178, 617}},  // 1 "CH2"
        {702, {150, 149, 151}, {186, 570, 229, 617}},  // 2 "CH3"
        {703, {165, 152, 154}, {241, 570, 284, 617}},  // 3 "CH4"
        {704, {157, 155, 158}, {291, 570, 347, 626}},  // 4 "Quad"
        {705, {168, 163, 167}, {421, 570, 464, 617}},  // 5 "Capture"
        {706, {170, 169, 142}, {477, 570, 520, 617}},  // 6 "Record"
        {707, {198, 200, 197}, {541, 570, 574, 610}},  // 7 "Sound"
        {708, {236, 242, 215}, {769, 380, 812, 424}},  // 8 "Zoom In"
        {709, {209, 208, 211}, {725, 380, 769, 424}},  // 9 "Zoom Out"
        {710, {231, 239, 201}, {769, 424, 812, 468}},  // 10 "Focus Far"
        {711, {229, 238, 216}, {723, 424, 767, 468}},  // 11 "Focus Near"
        {712, {203, 202, 204}, {813, 413, 829, 434}},  // 12 "Right"
        {713, {195, 194, 219}, {707, 413, 721, 434}},  // 13 "Left"
        {714, {206, 205, 207}, {758, 364, 779, 379}},  // 14 "Top"
        {715, {192, 191, 193}, {759, 468, 780, 484}},  // 15 "Bottom"
        {716, {176, 240, 177}, {687, 496, 730, 529}},  // 16 "Connect"
        {717, {182, 181, 183}, {732, 496, 774, 529}},  // 17 "Zelpo_4CH"
        {718, {233, 241, 217}, {775, 496, 817, 529}},  // 18 "FullScreen"
        {719, {185, 184, 186}, {819, 496, 863, 529}},  // 19 "Setup"
        {720, {234, 245, 218}, {687, 537, 730, 570}},  // 20 "DVR Record"
        {721, {235, 244, 226}, {732, 537, 774, 570}},  // 21 "DVR Search"
        {722, {398, 399, 397}, {775, 537, 817, 570}},  // 22 "DVR Backup"
        {723, {227, 243, 175}, {819, 537, 863, 570}},  // 23 "DVR Setup"
        {724, {224, 225, 223}, {777, 643, 857, 670}},  // 24 "Close"
        {725, {251, 258, 252}, {261, 35, 287, 57}},  // 25 "On/Off"
        {726, {251, 258, 252}, {583, 35, 609, 57}},  // 26 "On/Off"
        {727, {251, 258, 252}, {261, 302, 287, 324}},  // 27 "On/Off"
        {728, {251, 258, 252}, {583, 302, 609, 324}},  // 28 "On/Off"
        {729, {254, 253, 255}, {291, 35, 317, 57}},  // 29 "Capture"
        {730, {254, 253, 255}, {613, 35, 639, 57}},  // 30 "Capture"
        {731, {254, 253, 255}, {291, 302, 317, 324}},  // 31 "Capture"
        {732, {254, 253, 255}, {613, 302, 639, 324}},  // 32 "Capture"
        {733, {257, 256, 250}, {321, 35, 347, 57}},  // 33 "Record"
        {734, {257, 256, 250}, {643, 35, 669, 57}},  // 34 "Record"
        {735, {257, 256, 250}, {321, 302, 347, 324}},  // 35 "Record"
        {736, {257, 256, 250}, {643, 302, 669, 324}},  // 36 "Record"
        {737, {262, 261, 263}, {98, 324, 150, 354}},  // 37 "Add"
        {738, {274, 273, 267}, {165, 324, 217, 354}},  // 38 "Modify"
        {739, {271, 270, 272}, {232, 324, 284, 354}},  // 39 "Delete"
        {740, {268, 275, 269}, {137, 452, 208, 482}},  // 40 "Connect"
        {741, {265, 264, 260}, {213, 452, 284, 482}},  // 41 "Close"
        {742, {281, 280, 276}, {295, 192, 347, 222}},  // 42 "OK"
        {743, {278, 277, 279}, {360, 192, 412, 222}},  // 43 "Close"
        {744, {281, 280, 276}, {352, 208, 404, 238}},  // 44 "OK"
        {745, {287, 286, 285}, {418, 208, 470, 238}},  // 45 "Cancel"
        {1033, {356, 355, 356}, {464, 54, 486, 76}},  // 46 "Still Image Path"
        {1031, {356, 355, 356}, {464, 94, 486, 116}},  // 47 "WaterMark Path"
        {746, {295, 294, 299}, {289, 173, 341, 203}},  // 48 "Prev.Result"
        {747, {298, 297, 296}, {353, 173, 405, 203}},  // 49 "Search"
        {748, {278, 277, 279}, {418, 173, 470, 203}},  // 50 "Close"
        {749, {303, 302, 304}, {21, 64, 56, 94}},  // 51 "Rev.Play"
        {750, {312, 318, 313}, {61, 64, 96, 94}},  // 52 "Play"
        {751, {321, 320, 322}, {101, 64, 136, 94}},  // 53 "Pause"
        {752, {311, 317, 301}, {140, 64, 175, 94}},  // 54 "Stop"
        {753, {319, 323, 330}, {22, 104, 57, 134}},  // 55 "Prev.Frame"
        {754, {327, 326, 328}, {61, 104, 96, 134}},  // 56 "Next Frame"
        {755, {325, 329, 331}, {101, 104, 136, 134}},  // 57 "Slow"
        {756, {306, 305, 307}, {140, 104, 175, 134}},  // 58 "Fast"
        {759, {278, 277, 279}, {124, 170, 176, 200}},  // 59 "Close"
        {760, {340, 339, 335}, {346, 252, 398, 282}},  // 60 "Save"
        {761, {337, 336, 338}, {411, 252, 463, 282}},  // 61 "Print"
        {762, {278, 277, 279}, {476, 252, 528, 282}},  // 62 "Close"
        {763, {348, 347, 346}, {283, 192, 369, 222}},  // 63 "OK"
        {764, {365, 364, 366}, {463, 345, 515, 375}},  // 64 "Play"
        {765, {278, 277, 279}, {528, 345, 580, 375}},  // 65 "Close"
        {766, {368, 367, 369}, {463, 345, 515, 375}},  // 66 "Start"
        {767, {278, 277, 279}, {528, 345, 580, 375}},  // 67 "Close"
    };
    // The last two numbers are the first row and the row count: the address book has 37 and 5, so
    // the next window begins at 42. Windows may share rows, as the two main ones do with 0 to 36
    // and the two searches with 48 to 50.
    table.windows = {
        {"main", 130, 0, 37},           {"main-single", 358, 0, 37},   {"address-book", 266, 37, 5},
        {"record-settings", 282, 42, 2}, {"environment", 288, 44, 4},    {"search", 413, 48, 3},
        {"backup-search", 414, 48, 3},  {"playback-control", 332, 51, 9}, {"capture", 341, 60, 3},
        {"disk-space", 349, 63, 1},     {"search-results", 404, 64, 2}, {"backup", 401, 66, 2},
    };
    // Selected channel and quad buttons, the sound switched on, the playback panel's
    // active transport button: each shows its hover picture as its normal one.
    for (int row : {0, 1, 2, 3, 4, 51, 52, 53, 54, 55, 56, 57, 58})
        table.variants.push_back(Lit(table, row));
    // Lit cannot serve here: 381 and 382 are not among the pictures of row 6, and the look is of
    // the Recording kind.
    table.variants.push_back({6, {381, 382, 381}, LookKind::Recording});
    for (int row = 33; row <= 36; ++row)
        table.variants.push_back({row, {380, 379, 380}, LookKind::Recording});
    for (int row = 25; row <= 28; ++row)
        table.variants.push_back(Lit(table, row));  // channel on: 252/258/252
    // Row 7 also takes pictures from outside its row: its own hover picture is 197, but the
    // switched-on look uses 396.
    table.variants.push_back({7, {396, 394, 396}, LookKind::Active});
    table.variants.push_back({66, {372, 370, 363}, LookKind::Active});  // backup running
    // This button stands outside the rows, so no window's run includes it, but its id must still
    // differ from theirs. Its second look is the first with hover picture 375 in place of the
    // normal 376.
    table.extraButtons.push_back({768, {642, 36, 668, 57}, {376, 377, 375}, {375, 377, 375}});
    return table;
}

// Follows the same order as the first table, rows before the variants made from them. Ids need to
// be unique within one table only: 102 occurs here and in the third table too.
SkinLayoutTable BuildPlayerLayout() {
    SkinLayoutTable table;
    table.program = "Zelpo_4CH";
    table.rows = {
        {102, {304, 302, 305}, {39, 581, 77, 624}},  // 0 "Rev.Play"
        {103, {313, 317, 326}, {83, 581, 121, 624}},  // 1 "Play"
        {104, {323, 321, 324}, {126, 581, 164, 624}},  // 2 "Pause"
        {105, {333, 325, 328}, {170, 581, 208, 624}},  // 3 "Stop"
        {106, {331, 329, 332}, {247, 581, 285, 624}},  // 4 "Prev.Frame"
        {107, {335, 327, 336}, {291, 581, 329, 624}},  // 5 "Next Frame"
        {108, {339, 337, 334}, {359, 581, 397, 624}},  // 6 "Slow"
        {109, {343, 347, 344}, {403, 581, 441, 624}},  // 7 "Fast"
        {110, {341, 345, 354}, {493, 581, 531, 624}},  // 8 "WaterMark"
        {111, {308, 312, 309}, {537, 581, 575, 624}},  // 9 "Print"
        {112, {306, 310, 319}, {580, 581, 618, 624}},  // 10 "Capture"
        {113, {350, 349, 351}, {317, 629, 361, 677}},  // 11 "CH1"
        {114, {353, 352, 348}, {372, 629, 416, 677}},  // 12 "CH2"
        {115, {356, 361, 357}, {424, 629, 468, 677}},  // 13 "CH3"
        {116, {359, 358, 360}, {478, 629, 522, 677}},  // 14 "CH4"
        {117, {368, 355, 363}, {530, 629, 584, 682}},  // 15 "Quad"
        {118, {366, 364, 367}, {592, 629, 636, 677}},  // 16 "Panorama"
        {119, {370, 362, 371}, {688, 629, 726, 672}},  // 17 "Sound"
        {120, {376, 381, 377}, {815, 518, 864, 556}},  // 18 "Search"
        {121, {379, 378, 380}, {882, 518, 931, 556}},  // 19 "Directory"
        {122, {385, 384, 386}, {574, 17, 604, 39}},  // 20 "Capture"
        {123, {385, 384, 386}, {605, 17, 635, 39}},  // 21 "Capture"
        {124, {385, 384, 386}, {284, 284, 314, 306}},  // 22 "Capture"
        {125, {385, 384, 386}, {605, 284, 635, 306}},  // 23 "Capture"
        {126, {389, 382, 388}, {604, 17, 632, 39}},  // 24 "Print"
        {127, {389, 382, 388}, {635, 17, 663, 39}},  // 25 "Print"
        {128, {389, 382, 388}, {314, 284, 342, 306}},  // 26 "Print"
        {129, {389, 382, 388}, {635, 284, 663, 306}},  // 27 "Print"
        {130, {373, 372, 374}, {634, 17, 660, 36}},  // 28 "D-Zoom"
        {131, {301, 303, 301}, {849, 683, 931, 712}},  // 29 "Close"
        {132, {396, 395, 391}, {353, 331, 405, 361}},  // 30 "Search"
        {134, {393, 392, 394}, {418, 331, 470, 361}},  // 31 "Close"
        {135, {402, 403, 401}, {346, 252, 398, 282}},  // 32 "Save"
        {136, {405, 406, 404}, {411, 252, 463, 282}},  // 33 "Print"
        {137, {393, 392, 394}, {476, 252, 528, 282}},  // 34 "Close"
    };
    table.windows = {{"main", 369, 0, 30}, {"search", 397, 30, 2}, {"capture", 407, 32, 3}};
    // CH1-CH4, Quad, Panorama, WaterMark and D-Zoom when selected or on.
    for (int row : {11, 12, 13, 14, 15, 16, 8, 28})
        table.variants.push_back(Lit(table, row));
    // Sound on has pictures of its own and is written out; Lit would give 371/362/371 for row 17.
    table.variants.push_back({17, {259, 257, 259}, LookKind::Active});  // sound on
    return table;
}

// Assembles 80 rows from three pieces: 16 in head, 48 computed for the views and 16 in tail. The
// numbers beside the tail entries hold only while the first two pieces keep their sizes.
SkinLayoutTable BuildViewerLayout() {
    SkinLayoutTable table;
    table.program = "Brenlo_4CH";
    const std::vector<SkinRow> head = {
        {102, {289, 296, 290}, {868, 204, 907, 234}},  // 0 "4 Screen"
        {103, {292, 291, 293}, {914, 204, 953, 234}},  // 1 "9 Screen"
        {104, {295, 294, 288}, {960, 204, 998, 234}},  // 2 "16 Screen"
        {105, {298, 305, 299}, {867, 250, 931, 283}},  // 3 "Connect"
        {106, {301, 300, 302}, {933, 250, 1000, 283}},  // 4 "Full Screen"
        {107, {307, 311, 308}, {867, 292, 931, 325}},  // 5 "Setup"
        {108, {310, 309, 306}, {933, 292, 1000, 325}},  // 6 "Zelpo_4CH"
        {109, {266, 265, 262}, {937, 517, 980, 561}},  // 7 "Zoom In"
        {110, {263, 267, 264}, {893, 517, 937, 561}},  // 8 "Zoom Out"
        {111, {272, 271, 268}, {937, 561, 980, 605}},  // 9 "Focus Far"
        {112, {269, 273, 270}, {891, 561, 935, 605}},  // 10 "Focus Near"
        {113, {257, 261, 258}, {981, 550, 997, 571}},  // 11 "Right"
        {114, {251, 250, 247}, {876, 550, 890, 571}},  // 12 "Left"
        {115, {260, 259, 256}, {927, 501, 948, 516}},  // 13 "Top"
        {116, {248, 252, 249}, {927, 605, 948, 621}},  // 14 "Bottom"
        {117, {312, 313, 312}, {919, 715, 999, 742}},  // 15 "Close"
    };
    const std::vector<SkinRow> tail = {
        {183, {277, 275, 278}, {736, 152, 764, 173}},  // 64 "D-Zoom"
        {166, {316, 315, 317}, {191, 459, 243, 489}},  // 65 "Add"
        {167, {350, 349, 345}, {258, 459, 310, 489}},  // 66 "Modify"
        {168, {347, 346, 348}, {325, 459, 377, 489}},  // 67 "Delete"
        {169, {357, 356, 352}, {220, 501, 291, 531}},  // 68 "Connect"
        {170, {354, 353, 355}, {308, 501, 379, 531}},  // 69 "Close"
        {171, {364, 363, 359}, {295, 192, 347, 222}},  // 70 "OK"
        {172, {361, 360, 362}, {360, 192, 412, 222}},  // 71 "Close"
        {173, {374, 373, 366}, {352, 332, 404, 362}},  // 72 "OK"
        {174, {371, 370, 372}, {418, 332, 470, 362}},  // 73 "Cancel"
        {176, {368, 375, 367}, {464, 54, 486, 76}},  // 74 "Path"
        {178, {368, 375, 367}, {464, 94, 486, 116}},  // 75 "Path"
        {180, {232, 390, 233}, {346, 252, 398, 282}},  // 76 "Save"
        {181, {383, 387, 389}, {411, 252, 463, 282}},  // 77 "Print"
        {182, {385, 384, 386}, {476, 252, 528, 282}},  // 78 "Close"
        {179, {378, 377, 376}, {283, 192, 369, 222}},  // 79 "OK"
    };
    table.rows = head;
    // Rows 16-63: On/Off, Capture and Record of each of the sixteen views, in the cells
    // of the 16-view layout.
    const SkinLook kindLooks[3] = {{243, 234, 240}, {242, 241, 239}, {245, 246, 244}};
    // Each kind takes sixteen ids in a row, one for each view: 118 to 133, 134 to 149 and 150 to
    // 165. The next, 166, is already used in tail.
    const int kindIds[3] = {118, 134, 150};
    // The kind is the outer loop, so a button's row is 16 + 16 * kind + view. Swapping the loops
    // would break the variants below, which rely on this order.
    for (int kind = 0; kind < 3; ++kind) {
        for (int view = 0; view < 16; ++view) {
            // Four views stand side by side, 209 pixels apart, and the lines of views are 182
            // apart; the three buttons of a view are 27 apart, one more than their width. Kind 1
            // of view 6 gets left 149 + 418 + 27 = 594, top 24 + 182 = 206, id 140 and row 38.
            const int left = 149 + 209 * (view % 4) + 27 * kind;
            const int top = 24 + 182 * (view / 4);
            table.rows.push_back({kindIds[kind] + view, kindLooks[kind], {left, top, left + 26, top + 22}});
        }
    }
    // Puts the first tail row at index 16 + 48 = 64, where the windows and the last variant expect
    // it.
    table.rows.insert(table.rows.end(), tail.begin(), tail.end());
    // The four main windows take the same 65 rows, so each of them includes the buttons of all
    // sixteen views, and D-Zoom as row 64.
    table.windows = {
        {"main", 287, 0, 65},         {"main-9", 279, 0, 65},        {"main-4", 280, 0, 65},
        {"main-1", 282, 0, 65},       {"channel-list", 351, 65, 5},  {"record-settings", 365, 70, 2},
        {"setup", 369, 72, 4},        {"capture", 388, 76, 3},       {"disk-space", 379, 79, 1},
    };
    for (int row : {0, 1, 2})
        table.variants.push_back(Lit(table, row));  // the current layout's button
    for (int view = 0; view < 16; ++view) {
        // Rows 16 to 31 are the On/Off buttons; 240/234/240 is what Lit would give for them.
        table.variants.push_back({16 + view, {240, 234, 240}, LookKind::Active});  // view on
        // Record is the third kind, so its rows begin at 16 + 2 * 16 = 48, and view 5 has row 53.
        // The Capture rows, 32 to 47, get no variant.
        table.variants.push_back({48 + view, {328, 327, 328}, LookKind::Recording});
    }
    table.variants.push_back(Lit(table, 64));  // D-Zoom on
    return table;
}

}  // namespace

// Returns a pointer into the table itself, good while its windows are left unchanged, or null for
// an unknown name.
const SkinWindow* SkinLayoutTable::FindWindow(const std::string& name) const {
    for (const auto& window : windows)
        if (name == window.name)
            return &window;
    return nullptr;
}

// Gathers every problem instead of stopping at the first; an empty result means none was found.
// Overlapping rectangles and the picture numbers are not looked at.
std::vector<std::string> CheckSkinLayout(const SkinLayoutTable& table) {
    std::vector<std::string> problems;
    std::set<int> ids;
    auto checkButton = [&](const std::string& where, int controlId, const SkinRect& rect) {
        // insert reports false when the id is already in the set, which rows and extra buttons
        // share.
        if (!ids.insert(controlId).second)
            problems.push_back(where + ": control id " + std::to_string(controlId) + " is used twice");
        if (rect.IsEmpty())
            problems.push_back(where + ": the rectangle is empty");
    };
    for (int i = 0; i < table.RowCount(); ++i)
        checkButton("row " + std::to_string(i), table.rows[i].controlId, table.rows[i].rect);
    for (const auto& extra : table.extraButtons)
        checkButton("extra button", extra.controlId, extra.rect);
    for (const auto& window : table.windows) {
        // A run may end exactly at the last row: with 68 rows, 66 + 2 is accepted and 67 + 2 is
        // not. A count of 0 passes.
        if (window.firstRow < 0 || window.rowCount < 0 || window.firstRow + window.rowCount > table.RowCount())
            problems.push_back(std::string("window ") + window.name + ": rows outside the table");
    }
    for (const auto& variant : table.variants) {
        if (variant.row < 0 || variant.row >= table.RowCount())
            problems.push_back("look variant of row " + std::to_string(variant.row) + ": no such row");
    }
    return problems;
}

// Both statics are set once, on the first call and in this order: the table is built, then
// checked. Later calls return the same object without a new check, and C++ makes other threads
// wait for the first call to finish.
const SkinLayoutTable& MonitorSkinLayout() {
    static const SkinLayoutTable table = BuildMonitorLayout();
    static const SkinLayoutTable& checked = Checked(table);
    return checked;
}

const SkinLayoutTable& PlayerSkinLayout() {
    static const SkinLayoutTable table = BuildPlayerLayout();
    static const SkinLayoutTable& checked = Checked(table);
    return checked;
}

const SkinLayoutTable& ViewerSkinLayout() {
    static const SkinLayoutTable table = BuildViewerLayout();
    static const SkinLayoutTable& checked = Checked(table);
    return checked;
}

// Asking for one program builds and checks all three tables, since the list is made before the
// first comparison, so a problem in any of them ends the program here. The match is exact, letter
// case included; an unknown name gives null.
const SkinLayoutTable* SkinLayoutByProgram(const std::string& program) {
    for (const SkinLayoutTable* table : {&MonitorSkinLayout(), &PlayerSkinLayout(), &ViewerSkinLayout()})
        if (table->program == program)
            return table;
    return nullptr;
}

}  // namespace media::skin
