#pragma once
// The items of the setup tabs' drop-down lists: the program's fixed vocabulary for the
// DVR's settings, the same in every interface language. A list field of the record holds
// the position of the chosen item (the daylight-saving dates hold position + 1).
#include "setup/link/settings_record.h"

#include <QStringList>

namespace setup::lists {

QStringList Channels();            // "CH 1" to "CH 4"
QStringList ChannelOrNone();       // "NONE", "CH 1" to "CH 4"
QStringList PtzModels(SettingsLayout layout);  // 6 items old, 11 new
QStringList BaudRates();
QStringList SequenceTimes();
QStringList Qualities();
// "none" then the rates; "7" is 7.5 fps (NTSC), "6" and "12" are 6.25 and 12.5 (PAL).
QStringList FrameRates(VideoType videoType);
QStringList RecordModes();         // position 5 is "SCHEDULE"
QStringList RelayTimes();          // 0 to 60 s in steps of 5
QStringList PostAlarmTimes();
QStringList FtpImageCounts();
QStringList MailSendPeriods();
QStringList Hours();               // "00" to "23"
QStringList NetworkTypes();
QStringList AutoKeyLocks();
QStringList DateFormats();
QStringList Months();              // "01" to "12"
QStringList Days();                // "01" to "31"
QStringList OsdLanguages(SettingsLayout layout);  // 4 items old, 6 new
QStringList HddFunctions();
QStringList ForcedDeletion();      // "OFF", then "1" to "100"
QStringList AuxActiveLevels();
QStringList AuxInputFunctions();
QStringList AuxOutputFunctions();

// The OSD language letters of the new layout, in the order of OsdLanguages().
inline constexpr char kOsdLetters[] = {'E', 'K', 'J', 'S', 'G', 'F'};

}  // namespace setup::lists
