#pragma once
// The controls of Kovant's forms, as the forms name and place them.
//
// Controls keep the names of the forms' design as Qt object names. A control array (the
// two option buttons "PAN", the eight buttons "Menu", the aux-port lists) gives every
// element the array's name and its index in the property "index". A control whose
// caption is a language string keeps the string's id in the property "Tag".
#include "setup/editor/twips.h"

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace setup {

void SetControlIndex(QObject* control, int index);
// -1 for a control outside any array.
int ControlIndex(const QObject* control);

// Element `index` of the control array `name` under `root`.
QObject* FindIndexedObject(const QObject* root, const QString& name, int index);
template <class T>
T* FindIndexed(const QObject* root, const QString& name, int index) {
    return qobject_cast<T*>(FindIndexedObject(root, name, index));
}

// The language string id of a caption; 0 for none.
void SetCaptionTag(QObject* control, int id);
int CaptionTag(const QObject* control);
// The caption of a label, button, frame or form.
void SetCaption(QWidget* control, const QString& text);
QString Caption(const QWidget* control);

// A single-line text box of the setup tabs. Typed characters pass the box's key filter
// or are dropped; no user edit (typed, pasted or dropped) makes the text longer than the
// input limit, or puts in a character the record cannot hold as one byte (only printable
// ASCII goes in). Text set by code is taken whole: a stored field of the full width is
// shown as it is. The box selects its whole text when it gets the focus and reports when
// the focus moves to another control of the window (not when a menu opens or another
// window is activated).
class SetupTextBox : public QLineEdit {
    Q_OBJECT
public:
    using KeyFilter = std::function<bool(int code)>;

    explicit SetupTextBox(QWidget* parent = nullptr);

    void SetKeyFilter(KeyFilter filter) { filter_ = std::move(filter); }
    void SetInputLimit(int limit) { limit_ = limit; }
    int InputLimit() const { return limit_; }
    // Shows "*" for every character; the text itself is unchanged.
    void SetMasked(bool masked);

signals:
    // The focus went to another control of the window: time to check and store the text.
    void lostFocus(SetupTextBox* box);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnTextEdited(const QString& now);

    KeyFilter filter_;
    int limit_ = 32767;
    QString lastText_;
    bool selectAfterClick_ = false;
};

// Two option buttons of one array (index 0 and 1) with one handler: `selected` runs when
// a button becomes selected, by the user or by code, and not when it already was.
class OptionPair : public QWidget {
    Q_OBJECT
public:
    OptionPair(QWidget* parent, const QString& name, const QString& caption0, const QString& caption1);

    QRadioButton* Button(int index) const;
    // -1 while neither is selected.
    int Selected() const;
    void Select(int index);
    const QString& Name() const { return name_; }

signals:
    void selected(int index);

private:
    QString name_;
    QButtonGroup* group_;
};

// Form building: each control placed in twips, named and tagged.
QLabel* MakeLabel(QWidget* parent, const QString& caption, int tag, const TwipsRect& twips,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& caption, int tag, const TwipsRect& twips);
QComboBox* MakeList(QWidget* parent, const QString& name, const TwipsRect& twips, int index = -1);
QSlider* MakeSlider(QWidget* parent, const QString& name, int maximum, const TwipsRect& twips);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int tag,
                        const TwipsRect& twips);
OptionPair* MakeOptionPair(QWidget* parent, const QString& name, const QString& caption0, const QString& caption1,
                           const TwipsRect& twips);

}  // namespace setup
