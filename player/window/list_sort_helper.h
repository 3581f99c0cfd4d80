#pragma once
// Sorts a list's rows by the text of one column. A list sorted with the same texts, kind
// and direction as another ends in the same row order, which keeps the player's visible
// file list and its hidden path list row for row on the same file.
#include <QString>

#include <vector>

class QTableWidget;
class QTreeWidget;

namespace player {

class CListSortHelper {
public:
    // Sort kinds; the sign of a sort value gives the direction (negative: descending).
    enum Kind { kInteger = 1, kText = 2, kDateTime = 3, kFloat = 4 };

    // One row while the helper lives: where it stood and its text in the sort column.
    struct Wrapper {
        int row = 0;
        QString text;
    };

    // Takes a snapshot of every row's text in `column`.
    CListSortHelper(QTreeWidget* list, int column);
    CListSortHelper(QTableWidget* list, int column);
    virtual ~CListSortHelper() = default;
    CListSortHelper(const CListSortHelper&) = delete;
    CListSortHelper& operator=(const CListSortHelper&) = delete;

    // Reorders the rows, with kind when ascending and -kind when not. Rows move whole, with
    // every column and every item's data.
    void Sort(bool ascending, int kind);

    // -1, 0 or +1 (kind 1 the sign of t1 - t2) times the direction of `sortValue`.
    static int CompareItems(const Wrapper& first, const Wrapper& second, int sortValue);

    // The new order of the rows for a sort value: entry k is the old row now at k. A merge
    // sort: well defined whatever the comparison says of equal texts, and deterministic.
    std::vector<int> SortedOrder(int sortValue) const;

private:
    void Reorder(const std::vector<int>& order);

    QTreeWidget* tree_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::vector<Wrapper> rows_;
};

}  // namespace player
