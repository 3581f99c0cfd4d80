/*
 * Builds the items of each drop-down list, either from literals or through Numbers for regular
 * series. As a chosen item is stored by its position, the order of the items is part of the data:
 * a new item belongs at the end, since one put in between would shift the meaning of later
 * positions. The lists that depend on the layout follow this, with the new layout's items appended
 * to the old ones.
 */
#include "setup/editor/combo_lists.h"

namespace setup::lists {

namespace {

// first, first + step, ... up to last, written with at least `digits` digits.
QStringList Numbers(int first, int last, int step = 1, int digits = 1) {
    // `step` must be positive, or the loop would not reach its end. Numbers(0, 23, 1, 2) gives
    // "00" to "23".
    QStringList items;
    for (int n = first; n <= last; n += step)
        items << QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
    return items;
}

}  // namespace

QStringList Channels() { return {"CH 1", "CH 2", "CH 3", "CH 4"}; }

QStringList ChannelOrNone() { return QStringList{"NONE"} + Channels(); }

QStringList PtzModels(SettingsLayout layout) {
    QStringList items{"NONE", "DLV-500", "PELCO-D", "SENSORMATIC", "VICON", "SUNGJIN"};
    // The added models take positions 6 to 10; positions 0 to 5 mean the same in both layouts.
    if (layout == SettingsLayout::New)
        items << "KWT-1000" << "HBN-100B" << "HITRON" << "SPECO CVC-927PTZ" << "TQR50-K4";
    return items;
}

QStringList BaudRates() { return {"2400", "4800", "9600", "19200", "38400", "57600", "115200"}; }

QStringList SequenceTimes() { return {"2", "4", "5", "8", "10", "15", "30"}; }

QStringList Qualities() { return {"NORMAL", "ENHANCED", "FINE", "SUPER FINE"}; }

QStringList FrameRates(VideoType videoType) {
    // Both lists have nine items, so a position exists in either, but its rate may differ:
    // position 8 is "25" here and "30" below.
    if (videoType == VideoType::Pal)
        return {"none", "1", "2", "3", "5", "6", "10", "12", "25"};
    return {"none", "1", "2", "3", "5", "7", "10", "15", "30"};
}

QStringList RecordModes() { return {"MANUAL", "CONTINUOUS", "MOTION", "SENSOR", "MOTION+SENSOR", "SCHEDULE"}; }

// 13 items, so position times 5 is the number of seconds.
QStringList RelayTimes() { return Numbers(0, 60, 5); }

QStringList PostAlarmTimes() { return Numbers(10, 60, 10); }

QStringList FtpImageCounts() { return Numbers(5, 10); }

QStringList MailSendPeriods() {
    return {"NO", "30 MIN", "1 HOUR", "2 HOUR", "5 HOUR", "12 HOUR", "24 HOUR", "2 min after event"};
}

QStringList Hours() { return Numbers(0, 23, 1, 2); }

QStringList NetworkTypes() { return {"STATIC", "DHCP", "PPPoE"}; }

QStringList AutoKeyLocks() { return {"OFF", "30 SEC", "1 MIN", "3 MIN", "5 MIN", "10 MIN"}; }

QStringList DateFormats() { return {"YYYY/MM/DD", "MM/DD/YYYY", "DD/MM/YYYY"}; }

QStringList Months() { return Numbers(1, 12, 1, 2); }

QStringList Days() { return Numbers(1, 31, 1, 2); }

QStringList OsdLanguages(SettingsLayout layout) {
    QStringList items{"ENGLISH", "KOREAN", "JAPANESE", "SPANISH"};
    // The order has to match kOsdLetters, where 'G' and 'F' are at 4 and 5.
    if (layout == SettingsLayout::New)
        items << "GERMAN" << "FRENCH";
    return items;
}

QStringList HddFunctions() { return {"Extention", "Manual Backup", "Auto Backup"}; }

// With "OFF" at position 0, each number stands at the position equal to itself.
QStringList ForcedDeletion() { return QStringList{"OFF"} + Numbers(1, 100); }

QStringList AuxActiveLevels() { return {"HIGH", "LOW"}; }

QStringList AuxInputFunctions() { return {"unused", "Alarm Reset IN", "Record Start In", "Record ON/OFF"}; }

QStringList AuxOutputFunctions() {
    return {"unused", "Alarm Out", "Error Out", "Record Start Out", "Disk Full", "Record Status"};
}

}  // namespace setup::lists
