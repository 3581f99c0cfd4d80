#pragma once
// The caption over a video window. The sessions write "<date> <time> <title>" into it (or
// the title alone, or nothing); a caption narrower than its text keeps the date and time
// whole and elides the end of the title, where a plain centred label would cut both ends.
#include <QLabel>

namespace media::skin {

class CCaptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit CCaptionLabel(QWidget* parent = nullptr);

    // The text as drawn, and the font it is drawn in: the label's own font, made smaller
    // only when the date and time would not fit it.
    Q_INVOKABLE QString ShownText() const;
    QFont ShownFont() const;

    // The leading "yyyy-MM-dd HH:mm:ss" of a caption's text; empty when it has none.
    static QString DateTimeOf(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace media::skin
