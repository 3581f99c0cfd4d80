#pragma once
// Small pieces the programs' dialogs share: controls named by their control id, and a
// validator made from a rule on the whole text.
#include <QString>
#include <QStringView>
#include <QValidator>
#include <QWidget>

#include <functional>

namespace media {

// Gives a control its dialog control id as object name, so that code and tests find it.
template <typename Widget>
Widget* WithControlId(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// The control with that id among a dialog's children; null when there is none.
template <typename Widget = QWidget>
Widget* FindControl(const QWidget* dialog, int id) {
    return dialog->findChild<Widget*>(QString::number(id));
}

// Places a control: x, y, width, height in the dialog's client pixels. `Widget` tells
// apart controls that share an id (a label and the button beside it).
template <typename Widget = QWidget>
void PlaceControl(const QWidget* dialog, int id, int x, int y, int width, int height) {
    if (auto* control = FindControl<Widget>(dialog, id))
        control->setGeometry(x, y, width, height);
}

// Accepts a text while `rule` holds for all of it: a character or a paste that would
// break the rule is refused whole, however it arrives.
class RuleValidator : public QValidator {
    Q_OBJECT
public:
    RuleValidator(std::function<bool(QStringView)> rule, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    std::function<bool(QStringView)> rule_;
};

}  // namespace media
