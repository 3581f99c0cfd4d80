#include "monitor/ftp/search_reply.h"

#include <cctype>

namespace monitor {

namespace {

// The leading decimal number of a field as the DVR's own C code reads it (leading blanks
// and a sign allowed, anything after the digits ignored; 0 when there is none).
long LeadingNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    long value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        if (value > 100000000)
            break;  // far beyond every code; no overflow on a run of digits
        value = value * 10 + (text[pos] - '0');
    }
    return negative ? -value : value;
}

std::string_view Slice(std::string_view text, std::size_t offset, std::size_t count) {
    return offset < text.size() ? text.substr(offset, count) : std::string_view();
}

std::string ChannelText(std::string_view remotePath) {
    const long channel = LeadingNumber(Slice(remotePath, kPathChannelOffset, kPathChannelDigits));
    return channel == 255 ? std::string("Q") : std::to_string(channel + 1);
}

SearchReplyRow ParseLine(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t comma = line.find(',', pos);
        fields.push_back(line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    SearchReplyRow row;
    row.remotePath.assign(fields[0]);
    // The start time is the path's 14 time digits less the century.
    row.columns[kStartTimeColumn] = FormatReplyTime(Slice(fields[0], kPathTimeOffset + 2, kPathTimeDigits - 2));
    if (fields.size() >= 2) {
        row.columns[kEndTimeColumn] = FormatReplyTime(fields[1]);
        row.columns[kChannelColumn] = ChannelText(fields[0]);
    }
    // The event is the last field; its word lands in the column numbered by the field
    // count, so only a line of exactly three fields shows it under "Event".
    const std::size_t column = fields.size();
    if (column < static_cast<std::size_t>(kSearchColumnCount))
        row.columns[column] = EventWord(LeadingNumber(fields.back()));
    return row;
}

}  // namespace

std::string FormatReplyTime(std::string_view digits) {
    digits = digits.substr(0, 12);
    static constexpr struct {
        std::size_t after;
        char mark;
    } kMarks[] = {{2, '-'}, {4, '-'}, {6, ' '}, {8, ':'}, {10, ':'}};
    std::string text;
    std::size_t taken = 0;
    for (const auto& mark : kMarks) {
        if (digits.size() < mark.after)
            break;
        text.append(digits.substr(taken, mark.after - taken));
        text += mark.mark;
        taken = mark.after;
    }
    text.append(digits.substr(taken));
    return text;
}

std::string EventWord(long code) {
    switch (code) {
    case 1: return "Motion";
    case 2: return "Sensor";
    case 0:
    case 3: return "Forced";
    default: return {};
    }
}

std::vector<SearchReplyRow> ParseSearchReply(std::string_view reply) {
    std::vector<SearchReplyRow> rows;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = reply.find('\n', pos);
        if (end == std::string_view::npos)
            break;  // text after the last line end is not a line
        rows.push_back(ParseLine(reply.substr(pos, end - pos)));
        pos = end + 1;
    }
    return rows;
}

std::string_view RecordingFolder(std::string_view remotePath) {
    if (remotePath.size() < kRecordingFileNameLength)
        return {};
    return remotePath.substr(0, remotePath.size() - kRecordingFileNameLength);
}

}  // namespace monitor
