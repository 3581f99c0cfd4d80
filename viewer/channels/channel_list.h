#pragma once
// The multi-viewer's list of DVR channels: its rows with their login data, the rules for
// ticking rows and giving them screens (views 1-16), what Connect hands the main window,
// and the text file "MultiIPList.db" that keeps the list. No widgets, so it is fuzzed.
//
// The file is read as untrusted text: a line that could not have been written by the
// dialog is counted as damaged and left out, never half read. Passwords reach the file
// only in the protected form the caller's functions give them.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace viewer {

constexpr int kScreenCount = 16;
constexpr int kCameraNameMaxLength = 12;
constexpr int kChannelCount = 4;
// A file larger than this is not a channel list.
constexpr std::size_t kMaxChannelListBytes = 1 << 20;
inline const QString kChannelListFileName = QStringLiteral("MultiIPList.db");
inline const QString kDefaultDvrPort = QStringLiteral("80");

enum class UserType { Admin = 0, User = 1 };

struct DvrChannelEntry {
    bool checked = false;
    QString cameraName;
    int screen = 0;  // 0 none, 1-16 the view that shows it
    QString address;
    int channel = 0;  // 0-3 (shown as 1-4)
    QString port;
    UserType userType = UserType::Admin;
    QString password;  // clear, in memory only
    friend bool operator==(const DvrChannelEntry&, const DvrChannelEntry&) = default;
};

// The field rules: a camera name of 1-12 printable characters without commas, an address
// that is a host name or dotted address of at most 20 characters, a port of 1-5 digits, a
// password of 1-6 printable characters without commas. The "Prefix" forms accept what
// may still become valid while typed (empty included).
bool IsCameraNamePrefix(QStringView text);
bool IsValidCameraName(QStringView text);
bool IsValidEntryFields(const DvrChannelEntry& entry);

// For every screen 1-16 (index screen - 1): what the ticked row that claims it shows.
// Entries no row claims stay empty; an empty address means no connection for that view.
struct ScreenConnectionTable {
    std::array<QString, kScreenCount> cameraName, address, port;
    std::array<QString, kScreenCount> channel;   // "1"-"4"
    std::array<QString, kScreenCount> userType;  // "0" admin, "1" user
    std::array<QString, kScreenCount> password;
};

// The rows in list order with the table of screens taken.
class DvrChannelList {
public:
    enum class AddResult { Added, Incomplete, Duplicate };
    enum class ModifyResult { Modified, Incomplete, Duplicate, NoRow };
    enum class TickResult { Done, MaxExceeded };

    const std::vector<DvrChannelEntry>& Rows() const { return rows_; }
    int Count() const { return static_cast<int>(rows_.size()); }
    bool IsScreenTaken(int screen) const;
    int TickedCount() const;

    // Appends a row with its checked flag and screen (a screen 1-16 is marked taken).
    // Incomplete: address, camera name, port or password empty, or a field outside its
    // rules; Duplicate: a row has the same address (exact text) and channel.
    AddResult Add(const DvrChannelEntry& entry);
    // Puts the typed fields (name, address, channel, port, user type, password) in place
    // of a row. The row keeps its screen, is unticked, and the screens taken stay as they
    // are. An empty port becomes "80".
    ModifyResult Modify(int row, const DvrChannelEntry& fields);
    // Removes a row and gives its screen back.
    bool Remove(int row);

    // A row's tick as the user set it: a ticked row without a screen gets the lowest free
    // one (none free: it stays without); an unticked row gives its screen back. A
    // seventeenth ticked row is unticked again without a screen (MaxExceeded).
    TickResult SetTicked(int row, bool ticked);
    // A screen chosen for a row in its Screen cell (-1: nothing chosen, no change). 0
    // unticks the row and gives back its screen; 1-16 ticks it with that screen, taking
    // the screen from any other row (which is unticked without a screen), and gives back
    // the screen it had before.
    void ChooseScreen(int row, int screen);

    // What Connect hands the main window: every ticked row with a screen, a later row
    // overwriting an earlier one of the same screen.
    ScreenConnectionTable Connections() const;

private:
    bool IsDuplicate(const DvrChannelEntry& entry, int exceptRow) const;
    void GiveBack(int screen);
    int LowestFreeScreen() const;

    std::vector<DvrChannelEntry> rows_;
    std::array<bool, kScreenCount + 1> taken_{};  // 1-16 used
};

// Turns a clear password into the file's field and back. `unprotect` returns nothing for
// a field that is not a protected value (an old file's clear password is then taken as
// it stands).
struct PasswordCodec {
    std::function<std::optional<QString>(const QString& password)> protect;
    std::function<std::optional<QString>(const QString& field)> unprotect;
};

// What reading a file gave: the entries of its sound lines in order, the number of lines
// left out as damaged, and whether the file was too large to read at all.
struct ChannelListReading {
    std::vector<DvrChannelEntry> entries;
    int damagedLines = 0;
    bool tooLarge = false;
    bool IsDamaged() const { return damagedLines > 0 || tooLarge; }
};

// Parses a file's text. Lines end in LF or CR LF and are split at commas, empty fields
// vanishing; eight values are needed (more are ignored): checked 0/1, camera name, screen
// 0-16, address, channel 0-3, port, user type 0/1, password. A line with fewer values, a
// value outside its rules, or text that is not UTF-8 is damaged. Blank lines are skipped.
ChannelListReading ParseChannelList(const QByteArray& text, const PasswordCodec& codec);
// The file's text: "%d,%s,%d,%s,%d,%s,%d,%s" and CR LF per row. Nothing when a password
// cannot be protected: no password is ever written in clear.
std::optional<QByteArray> FormatChannelList(const std::vector<DvrChannelEntry>& rows, const PasswordCodec& codec);

// Reads a file; a missing or unreadable one is an empty list.
ChannelListReading LoadChannelListFile(const QString& path, const PasswordCodec& codec);
// Writes the whole list through a temporary file and a rename, owner-only. The file is
// read-only between saves: it is made writable first and read-only again afterwards
// (also when the write failed).
bool SaveChannelListFile(const QString& path, const std::vector<DvrChannelEntry>& rows, const PasswordCodec& codec);

}  // namespace viewer
