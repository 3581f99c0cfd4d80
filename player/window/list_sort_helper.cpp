#include "player/window/list_sort_helper.h"

#include <QDateTime>
#include <QLocale>
#include <QTableWidget>
#include <QTreeWidget>

#include <climits>
#include <cstdint>
#include <optional>

namespace player {

namespace {

// The leading integer of a text as a 32-bit long reads it: blanks, a sign, digits; 0 when
// there are none, the limit when it does not fit.
std::int64_t LeadingInteger(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::int64_t{INT32_MAX} + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return value;
}

std::optional<QDateTime> ParseDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    static const char* const kFormats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss",
                                           "yyyy/MM/dd"};
    for (const char* format : kFormats) {
        const QDateTime parsed = QDateTime::fromString(trimmed, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    const QLocale locale;
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime parsed = locale.toDateTime(trimmed, type);
        if (parsed.isValid())
            return parsed;
        const QDate date = locale.toDate(trimmed, type);
        if (date.isValid())
            return date.startOfDay();
    }
    return std::nullopt;
}

}  // namespace

CListSortHelper::CListSortHelper(QTreeWidget* list, int column) : tree_(list) {
    const int count = list ? list->topLevelItemCount() : 0;
    rows_.reserve(count);
    for (int row = 0; row < count; ++row)
        rows_.push_back({row, list->topLevelItem(row)->text(column)});
}

CListSortHelper::CListSortHelper(QTableWidget* list, int column) : table_(list) {
    const int count = list ? list->rowCount() : 0;
    rows_.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QTableWidgetItem* item = list->item(row, column);
        rows_.push_back({row, item ? item->text() : QString()});
    }
}

int CListSortHelper::CompareItems(const Wrapper& first, const Wrapper& second, int sortValue) {
    const QString& t1 = first.text;
    const QString& t2 = second.text;
    int result = 0;
    switch (sortValue < 0 ? -sortValue : sortValue) {
    case kInteger: {
        // The difference's sign, taken without the 32-bit overflow of a plain subtraction.
        const std::int64_t difference = LeadingInteger(t1) - LeadingInteger(t2);
        result = difference < 0 ? -1 : (difference > 0 ? 1 : 0);
        break;
    }
    case kText: {
        const int compared = QString::compare(t1, t2, Qt::CaseInsensitive);
        result = compared < 0 ? -1 : (compared > 0 ? 1 : 0);
        break;
    }
    case kDateTime: {
        const auto d1 = ParseDateTime(t1);
        const auto d2 = ParseDateTime(t2);
        if (d1 && d2)
            result = *d1 < *d2 ? -1 : 1;
        break;
    }
    case kFloat:
        result = t1.toDouble() < t2.toDouble() ? -1 : 1;
        break;
    default: break;
    }
    return sortValue < 0 ? -result : result;
}

std::vector<int> CListSortHelper::SortedOrder(int sortValue) const {
    std::vector<Wrapper> items = rows_;
    std::vector<Wrapper> scratch(items.size());
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t left = 0; left < items.size(); left += 2 * width) {
            const std::size_t middle = std::min(left + width, items.size());
            const std::size_t right = std::min(left + 2 * width, items.size());
            std::size_t a = left, b = middle, out = left;
            while (a < middle && b < right)
                scratch[out++] = CompareItems(items[b], items[a], sortValue) < 0 ? items[b++] : items[a++];
            while (a < middle)
                scratch[out++] = items[a++];
            while (b < right)
                scratch[out++] = items[b++];
        }
        items.swap(scratch);
    }
    std::vector<int> order;
    order.reserve(items.size());
    for (const Wrapper& item : items)
        order.push_back(item.row);
    return order;
}

void CListSortHelper::Sort(bool ascending, int kind) {
    const std::vector<int> order = SortedOrder(ascending ? kind : -kind);
    Reorder(order);
    // The snapshot follows the rows, so a second sort starts from what the list shows.
    std::vector<Wrapper> moved;
    moved.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        moved.push_back({static_cast<int>(k), rows_[order[k]].text});
    rows_.swap(moved);
}

void CListSortHelper::Reorder(const std::vector<int>& order) {
    if (tree_) {
        const bool sorting = tree_->isSortingEnabled();
        tree_->setSortingEnabled(false);
        QList<QTreeWidgetItem*> items;
        for (int row = tree_->topLevelItemCount() - 1; row >= 0; --row)
            items.prepend(tree_->takeTopLevelItem(row));
        QList<QTreeWidgetItem*> sorted;
        for (int row : order)
            sorted.append(items.at(row));
        tree_->addTopLevelItems(sorted);
        tree_->setSortingEnabled(sorting);
    } else if (table_) {
        const int columns = table_->columnCount();
        std::vector<std::vector<QTableWidgetItem*>> items(order.size());
        for (std::size_t row = 0; row < order.size(); ++row)
            for (int column = 0; column < columns; ++column)
                items[row].push_back(table_->takeItem(static_cast<int>(row), column));
        for (std::size_t row = 0; row < order.size(); ++row)
            for (int column = 0; column < columns; ++column)
                table_->setItem(static_cast<int>(row), column, items[order[row]][column]);
    }
}

}  // namespace player
