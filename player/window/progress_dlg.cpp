/*
 * Shows how far a running search has come, as a counter text and a stepped bar, with a button that
 * merely signals a wish to stop and leaves the window open. SetTotal has to come before
 * SetProgress, because it formats the total once and keeps that text for the counters that follow.
 * The bar counts calls, not files, so it shows that work goes on rather than how much is left.
 */
#include "player/window/progress_dlg.h"

#include "media/skin/skin_resources.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace player {

QString FormatCount(int value) {
    const bool negative = value < 0;
    // Through 64 bits so that the smallest int has a magnitude too.
    QString digits = QString::number(negative ? -static_cast<qint64>(value) : static_cast<qint64>(value));
    // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 at
    // position 4, then 1,234,567 at position 1. The sign is left off until the end so that it
    // can't be counted as a digit.
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? QStringLiteral("-") + digits : digits;
}

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("progress-146"));
    const QHash<int, QString> texts = media::skin::LoadDialogTexts(kTemplate);
    auto text = [&texts](int id, const char* fallback) { return texts.value(id, QString::fromUtf8(fallback)); };
    setFixedSize(260, 110);

    auto* title = new QLabel(text(kTitle, "Recorded File Searching..."), this);
    title->setObjectName(QStringLiteral("1083"));
    title->setGeometry(12, 8, 236, 18);
    auto* label = new QLabel(text(kCounterLabel, "Searched File"), this);
    label->setObjectName(QStringLiteral("1087"));
    label->setGeometry(12, 30, 100, 18);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("1086"));
    counter_->setGeometry(112, 30, 136, 18);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("1085"));
    bar_->setGeometry(12, 52, 236, 16);
    bar_->setTextVisible(false);
    bar_->setRange(0, kSteps);
    bar_->setValue(0);
    stop_ = new QPushButton(text(kStop, "Search Stop"), this);
    stop_->setObjectName(QStringLiteral("1084"));
    stop_->setGeometry(80, 76, 100, 26);
    // An auto-default button with the focus clicks itself on Enter, before keyPressEvent of the
    // dialog could swallow the key.
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, &CProgressDlg::OnSearchStop);

    // Longer texts of other languages: the label widens and the counter takes what is left;
    // the button widens about its centre.
    if (const int needed = label->sizeHint().width(); needed > label->width()) {
        label->resize(needed, label->height());
        // right() is the last pixel inside a rectangle, hence the + 1 below. A label 130 wide ends
        // at 141, so the counter starts at 146 and gets 248 - 146 = 102 pixels, still flush with
        // the bar.
        const int counterLeft = label->geometry().right() + 5;
        counter_->setGeometry(counterLeft, counter_->y(), bar_->geometry().right() + 1 - counterLeft, counter_->height());
    }
    if (const int needed = stop_->sizeHint().width(); needed > stop_->width())
        stop_->setGeometry((width() - needed) / 2, stop_->y(), needed, stop_->height());
}

void CProgressDlg::SetTotal(int total) {
    total_ = total;
    totalText_ = FormatCount(total);
    ShowCounter(QStringLiteral("0 / %1 개").arg(totalText_));
    bar_->setRange(0, kSteps);
    bar_->setValue(1);
}

void CProgressDlg::SetProgress(int count) {
    // From the 1 set by SetTotal, 29 calls fill the bar; after that it stays full while the
    // counter goes on.
    bar_->setValue(std::min(bar_->value() + 1, kSteps));
    ShowCounter(QStringLiteral("%1 / %2 개").arg(FormatCount(count), totalText_));
}

void CProgressDlg::OnSearchStop() { emit stopRequested(); }

QString CProgressDlg::CounterText() const { return counter_->text(); }
int CProgressDlg::BarValue() const { return bar_->value(); }

void CProgressDlg::ShowCounter(const QString& text) { counter_->setText(text); }

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    // QDialog would close the window on Escape, with the search still running.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace player
