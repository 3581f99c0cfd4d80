// Whatever a channel list file holds: every entry read keeps the field rules, and what is
// read is written and read back the same.
#include "viewer/channels/channel_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A stand-in for the protection: fields beginning with "P:" unprotect to the rest.
viewer::PasswordCodec Codec() {
    viewer::PasswordCodec codec;
    codec.protect = [](const QString& password) -> std::optional<QString> { return "P:" + password; };
    codec.unprotect = [](const QString& field) -> std::optional<QString> {
        if (field.startsWith(QStringLiteral("P:")))
            return field.mid(2);
        return std::nullopt;
    };
    return codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const viewer::PasswordCodec codec = Codec();
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const viewer::ChannelListReading reading = viewer::ParseChannelList(text, codec);
    viewer::DvrChannelList list;
    for (const auto& entry : reading.entries) {
        if (!viewer::IsValidEntryFields(entry))
            std::abort();
        list.Add(entry);
    }
    // The rules never lose track of a screen whatever the rows.
    for (int row = 0; row < list.Count(); ++row)
        list.SetTicked(row, true);
    if (list.TickedCount() > viewer::kScreenCount)
        std::abort();
    const auto written = viewer::FormatChannelList(reading.entries, codec);
    if (!written)
        std::abort();
    const auto again = viewer::ParseChannelList(*written, codec);
    if (again.IsDamaged() || again.entries != reading.entries)
        std::abort();
    return 0;
}
