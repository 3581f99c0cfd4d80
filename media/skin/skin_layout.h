#pragma once
// The skin layout tables of the three viewing programs: which bitmap button sits where
// in which window, with which control id (also its tooltip's string id) and which three
// pictures. Plain data without widgets, so that the picture generator shares it.
#include <string>
#include <vector>

namespace media::skin {

// Left, top, right, bottom in the owning window's client pixels.
struct SkinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool operator==(const SkinRect&) const = default;
};

// The three pictures of a button, by bitmap id.
struct SkinLook {
    int normal = 0;
    int pressed = 0;
    int hover = 0;
    constexpr bool operator==(const SkinLook&) const = default;
};

struct SkinRow {
    int controlId = 0;
    SkinLook look;
    SkinRect rect;
};

// A skinned window: its background picture and the run of rows that are its buttons.
struct SkinWindow {
    const char* name = "";
    int background = 0;
    int firstRow = 0;
    int rowCount = 0;
};

// Another look a window gives one of its buttons at run time (a selected channel, a
// running recording). Listed so that every picture a program may show is known.
enum class LookKind { Active, Recording };
struct SkinLookVariant {
    int row = 0;
    SkinLook look;
    LookKind kind = LookKind::Active;
};

// A button that is not a row of the table (the client's D-Zoom button).
struct SkinExtraButton {
    int controlId = 0;
    SkinRect rect;
    SkinLook off;  // also the look it is created with
    SkinLook on;
};

struct SkinLayoutTable {
    std::string program;
    std::vector<SkinRow> rows;
    std::vector<SkinWindow> windows;
    std::vector<SkinLookVariant> variants;
    std::vector<SkinExtraButton> extraButtons;

    int RowCount() const { return static_cast<int>(rows.size()); }
    const SkinWindow* FindWindow(const std::string& name) const;
};

// The tables, built and checked once, at their first use. A table that fails its check
// (a control id twice, an empty rectangle, a window outside the table) stops the program
// with the problems listed: it is static data, so that is a fault of the build.
const SkinLayoutTable& MonitorSkinLayout();  // TAVO_4CH: 68 rows
const SkinLayoutTable& PlayerSkinLayout();   // Zelpo_4CH: 35 rows
const SkinLayoutTable& ViewerSkinLayout();   // Brenlo_4CH: 80 rows

// The table of a program by name ("TAVO_4CH", "Zelpo_4CH", "Brenlo_4CH"); null otherwise.
const SkinLayoutTable* SkinLayoutByProgram(const std::string& program);

// Everything wrong with a table; empty when it is sound.
std::vector<std::string> CheckSkinLayout(const SkinLayoutTable& table);

// Row numbers and looks the programs' windows use by name.
namespace monitor_rows {
constexpr int kMainFirst = 0, kMainCount = 37;
constexpr int kOnOffFirst = 25;  // 25-28, then Capture 29-32, Record 33-36
constexpr int kRecordSettingsFirst = 42, kRecordSettingsCount = 2;
constexpr int kDiskSpace = 63;
constexpr int kRecordSettingsBackground = 282;
constexpr int kDiskSpaceBackground = 349;
}  // namespace monitor_rows

namespace viewer_rows {
constexpr int kMainFirst = 0, kMainCount = 65;
constexpr int kRecordSettingsFirst = 70, kRecordSettingsCount = 2;
constexpr int kDiskSpace = 79;
constexpr int kDiskSpaceBackground = 379;
}  // namespace viewer_rows

}  // namespace media::skin
