// Stored recording settings and mount tables of any shape: parsed without a fault, and
// whatever is accepted is a rule the recorder can follow.
#include "media/app/disk_usage.h"
#include "media/app/recording_rules.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

// Splits the input at newlines into the texts of a recording entry and aborts if the parsed entry
// breaks the rule of its end type or holds an invalid keyword. The whole input is then parsed
// again as a mount table, whose points must begin with a slash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> fields = input.split('\n');
    // Missing fields become empty and those past the fourth are ignored: one line alone gives that
    // text and three empty ones.
    while (fields.size() < 4)
        fields.append(QByteArray());
    const QString endTime = QString::fromUtf8(fields[2]);
    const media::RecordingEntry entry = media::ParseRecordingEntry(
        QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), endTime, QString::fromUtf8(fields[3]));
    switch (entry.endType) {
    case media::RecordingEndType::Duration:
        if (entry.durationMinutes < 1 || entry.durationMinutes > media::kMaxDurationMinutes)
            std::abort();
        break;
    case media::RecordingEndType::EndTime:
        // Formatting the parsed date and time must reproduce the input text exactly, not just an
        // equal moment.
        if (!entry.endTime.isValid() || media::FormatEndTime(entry.endTime.date(), entry.endTime.time()) != endTime)
            std::abort();
        break;
    case media::RecordingEndType::Continuous:
        break;
    }
    if (!media::IsValidKeyword(entry.keyword))
        std::abort();
    for (const QString& point : media::ParseMountPoints(input))
        if (!point.startsWith(QLatin1Char('/')))
            std::abort();
    return 0;
}
