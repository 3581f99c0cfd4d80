/*
 * Keeps the rows of DVR channels together with a record of which screens they hold, and turns rows
 * into file text and back. A screen number in rows_ and its flag in taken_ have to change
 * together, so the methods that give or free a screen update both. Loading runs from the file's
 * bytes through ParseChannelList to ParseLine, which applies the same field rules as Add; saving
 * runs back through FormatChannelList. The caller's codec stands between the clear passwords in
 * memory and the file.
 */
#include "viewer/channels/channel_list.h"

#include "media/app/dvr_entry_fields.h"
#include "media/app/list_file.h"

#include <QByteArrayList>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace viewer {

namespace {

constexpr int kFieldsPerLine = 8;

bool IsRow(const std::vector<DvrChannelEntry>& rows, int row) {
    return row >= 0 && row < static_cast<int>(rows.size());
}

// A decimal number of at most `digits` digits and nothing else.
std::optional<int> Decimal(QStringView text, int digits) {
    // The length limit also keeps the sum below from overflowing: two digits give 99 at most. "16"
    // becomes 1, then 1 * 10 + 6 = 16.
    if (text.isEmpty() || text.size() > digits)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<DvrChannelEntry> ParseLine(QByteArrayView bytes, const PasswordCodec& codec) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so hasError() has to be asked
    // after this line.
    const QString line = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // An empty field shifts the later values left: "1,,3,host,0,80,0,pw" yields seven values and
    // is refused.
    const QStringList values = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (values.size() < kFieldsPerLine)
        return std::nullopt;
    const auto checked = Decimal(values[0], 1);
    const auto screen = Decimal(values[2], 2);
    const auto channel = Decimal(values[4], 1);
    const auto userType = Decimal(values[6], 1);
    // Each optional is tested before it is dereferenced, so the order inside every pair matters.
    // Past this check the user type is 0 or 1 and the cast below gives a named value.
    if (!checked || *checked > 1 || !screen || *screen > kScreenCount || !channel || *channel >= kChannelCount ||
        !userType || *userType > 1)
        return std::nullopt;
    DvrChannelEntry entry;
    entry.checked = *checked == 1;
    entry.cameraName = values[1];
    entry.screen = *screen;
    entry.address = values[3];
    entry.channel = *channel;
    entry.port = values[5];
    entry.userType = static_cast<UserType>(*userType);
    // An old file's clear password is taken as it stands; the next save protects it.
    const auto password = codec.unprotect ? codec.unprotect(values[7]) : std::nullopt;
    entry.password = password ? *password : values[7];
    // A protected field the codec could not open is still here as the password; being longer than
    // six characters, it fails this check and the line counts as damaged.
    if (!IsValidEntryFields(entry))
        return std::nullopt;
    return entry;
}

}  // namespace

bool IsCameraNamePrefix(QStringView text) { return media::IsDvrNamePrefix(text); }
bool IsValidCameraName(QStringView text) { return media::IsValidDvrName(text); }

bool IsValidEntryFields(const DvrChannelEntry& entry) {
    return IsValidCameraName(entry.cameraName) && media::IsValidDvrAddress(entry.address) &&
           media::IsValidPort(entry.port) && media::IsValidPassword(entry.password) && entry.channel >= 0 &&
           entry.channel < kChannelCount && entry.screen >= 0 && entry.screen <= kScreenCount;
}

bool DvrChannelList::IsScreenTaken(int screen) const {
    return screen >= 1 && screen <= kScreenCount && taken_[screen];
}

int DvrChannelList::TickedCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const auto& row) { return row.checked; }));
}

// Compares address and channel only, so one address may fill four rows, one per channel. Pass -1
// as exceptRow to compare with every row.
bool DvrChannelList::IsDuplicate(const DvrChannelEntry& entry, int exceptRow) const {
    for (int row = 0; row < Count(); ++row)
        if (row != exceptRow && rows_[row].address == entry.address && rows_[row].channel == entry.channel)
            return true;
    return false;
}

// Screen 0 and numbers out of range are ignored, so callers may pass a row's screen without asking
// whether it has one.
void DvrChannelList::GiveBack(int screen) {
    if (screen >= 1 && screen <= kScreenCount)
        taken_[screen] = false;
}

// With screens 1 and 3 taken this gives 2; 0 means that all sixteen are taken.
int DvrChannelList::LowestFreeScreen() const {
    for (int screen = 1; screen <= kScreenCount; ++screen)
        if (!taken_[screen])
            return screen;
    return 0;
}

DvrChannelList::AddResult DvrChannelList::Add(const DvrChannelEntry& entry) {
    if (!IsValidEntryFields(entry))
        return AddResult::Incomplete;
    if (IsDuplicate(entry, -1))
        return AddResult::Duplicate;
    rows_.push_back(entry);
    // A screen already held by another row is not taken from it here; Connections settles such a
    // pair in favour of the later row.
    if (entry.screen >= 1 && entry.screen <= kScreenCount)
        taken_[entry.screen] = true;
    return AddResult::Added;
}

DvrChannelList::ModifyResult DvrChannelList::Modify(int row, const DvrChannelEntry& fields) {
    // The checks run on a copy, so a refused change leaves the row as it was. The port is filled
    // in first because an empty one would fail them.
    DvrChannelEntry replaced = fields;
    if (replaced.port.isEmpty())
        replaced.port = kDefaultDvrPort;
    if (!IsRow(rows_, row))
        return ModifyResult::NoRow;
    // The caller's screen and tick are overwritten. As the row keeps its number, taken_ needs no
    // change, and ticking the row again finds the same screen.
    replaced.screen = rows_[row].screen;
    replaced.checked = false;
    if (!IsValidEntryFields(replaced))
        return ModifyResult::Incomplete;
    if (IsDuplicate(replaced, row))
        return ModifyResult::Duplicate;
    rows_[row] = replaced;
    return ModifyResult::Modified;
}

bool DvrChannelList::Remove(int row) {
    if (!IsRow(rows_, row))
        return false;
    // The screen is read before the erase, which moves the later rows up by one.
    GiveBack(rows_[row].screen);
    rows_.erase(rows_.begin() + row);
    return true;
}

DvrChannelList::TickResult DvrChannelList::SetTicked(int row, bool ticked) {
    if (!IsRow(rows_, row))
        return TickResult::Done;
    DvrChannelEntry& entry = rows_[row];
    entry.checked = ticked;
    // A row that kept its screen through Modify skips this step and is ticked with the screen it
    // had.
    if (ticked && entry.screen == 0) {
        entry.screen = LowestFreeScreen();
        if (entry.screen != 0)
            taken_[entry.screen] = true;
    }
    if (!ticked && entry.screen != 0 && IsScreenTaken(entry.screen)) {
        GiveBack(entry.screen);
        entry.screen = 0;
    }
    // The count already includes this row: with sixteen others ticked it is 17, and the tick is
    // undone.
    if (TickedCount() > kScreenCount) {
        // The screen given a moment ago goes back with the tick.
        entry.checked = false;
        GiveBack(entry.screen);
        entry.screen = 0;
        return TickResult::MaxExceeded;
    }
    return TickResult::Done;
}

// If row 2 shows screen 3 and chooses 5, held by row 0, then row 0 ends unticked with screen 0,
// row 2 holds 5, and 3 is free again.
void DvrChannelList::ChooseScreen(int row, int screen) {
    if (!IsRow(rows_, row) || screen < 0 || screen > kScreenCount)
        return;
    DvrChannelEntry& entry = rows_[row];
    const int before = entry.screen;
    entry.screen = screen;
    if (screen == 0) {
        entry.checked = false;
        GiveBack(before);
        return;
    }
    if (taken_[screen]) {
        for (int other = 0; other < Count(); ++other) {
            if (other != row && rows_[other].screen == screen) {
                rows_[other].screen = 0;
                rows_[other].checked = false;
            }
        }
    }
    taken_[screen] = true;
    entry.checked = true;
    // Choosing the same screen again must not free it, or the flag would contradict the row that
    // still holds it.
    if (before != screen)
        GiveBack(before);
}

ScreenConnectionTable DvrChannelList::Connections() const {
    ScreenConnectionTable table;
    for (const DvrChannelEntry& row : rows_) {
        if (!row.checked || row.screen < 1 || row.screen > kScreenCount)
            continue;
        // Screens count from 1 and the arrays from 0, so screen 16 fills slot 15. The channel goes
        // the other way: a stored 0 is handed over as "1".
        const int slot = row.screen - 1;
        table.cameraName[slot] = row.cameraName;
        table.address[slot] = row.address;
        table.port[slot] = row.port;
        table.channel[slot] = QString::number(row.channel + 1);
        table.userType[slot] = QString::number(static_cast<int>(row.userType));
        table.password[slot] = row.password;
    }
    return table;
}

ChannelListReading ParseChannelList(const QByteArray& text, const PasswordCodec& codec) {
    ChannelListReading reading;
    if (static_cast<std::size_t>(text.size()) > kMaxChannelListBytes) {
        reading.tooLarge = true;
        return reading;
    }
    // Splitting the bytes before decoding cannot cut a character, since a line feed byte never
    // occurs inside a longer UTF-8 sequence. It also confines bad text to its own line.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The piece after the last line end is empty and would otherwise count as damaged.
        if (line.trimmed().isEmpty())
            continue;
        if (auto entry = ParseLine(line, codec))
            reading.entries.push_back(std::move(*entry));
        else
            ++reading.damagedLines;
    }
    return reading;
}

std::optional<QByteArray> FormatChannelList(const std::vector<DvrChannelEntry>& rows, const PasswordCodec& codec) {
    QByteArray text;
    for (const DvrChannelEntry& row : rows) {
        // One password that cannot be protected gives up the whole text, so no partial list is
        // returned. A codec without a protect function has the same effect.
        const auto password = codec.protect ? codec.protect(row.password) : std::nullopt;
        if (!password)
            return std::nullopt;
        // Joined, not formatted: a name may hold "%1", which a chain of arg() would replace.
        const QStringList fields = {QString::number(row.checked ? 1 : 0), row.cameraName, QString::number(row.screen),
                                    row.address, QString::number(row.channel), row.port,
                                    QString::number(static_cast<int>(row.userType)), *password};
        text += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return text;
}

ChannelListReading LoadChannelListFile(const QString& path, const PasswordCodec& codec) {
    const auto text = media::ReadListFile(path, kMaxChannelListBytes);
    // Without text the reading is empty but not damaged, which leaves a caller free to save a new
    // list.
    return text ? ParseChannelList(*text, codec) : ChannelListReading{};
}

bool SaveChannelListFile(const QString& path, const std::vector<DvrChannelEntry>& rows, const PasswordCodec& codec) {
    const auto text = FormatChannelList(rows, codec);
    // The text is complete before the file is touched; if formatting fails, SaveListFile is not
    // called.
    return text && media::SaveListFile(path, *text);
}

}  // namespace viewer
