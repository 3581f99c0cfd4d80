/*
 * Creates the widgets of the setup forms and gives them a name, an array index and a caption id,
 * the last two kept as dynamic properties. SetupTextBox guards its text twice: keyPressEvent stops
 * a typed character before it goes in, and OnTextEdited repairs any user edit afterwards by
 * comparing it with lastText_. OptionPair joins two radio buttons into an exclusive group with one
 * signal. The Make functions build a control as a child of `parent`, which owns it, and place it
 * in twips.
 */
#include "setup/editor/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace setup {

namespace {

constexpr char kIndexProperty[] = "index";
constexpr char kTagProperty[] = "Tag";

// Password boxes show "*", as installers know them from the DVR's own menus.
class StarPasswordStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

bool IsPrintableAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }

}  // namespace

void SetControlIndex(QObject* control, int index) { control->setProperty(kIndexProperty, index); }

int ControlIndex(const QObject* control) {
    const QVariant index = control->property(kIndexProperty);
    // A property never set reads as an invalid QVariant, which tells a control without an index
    // from one with index 0.
    return index.isValid() ? index.toInt() : -1;
}

QObject* FindIndexedObject(const QObject* root, const QString& name, int index) {
    // The search goes through all levels below `root`, but not `root` itself. Array elements share
    // a name, so only the index tells them apart; the first match wins.
    for (QObject* object : root->findChildren<QObject*>(name)) {
        if (ControlIndex(object) == index)
            return object;
    }
    return nullptr;
}

void SetCaptionTag(QObject* control, int id) {
    // Without an id the property is left unset, and CaptionTag then turns an empty string into 0.
    if (id > 0)
        control->setProperty(kTagProperty, QString::number(id));
}

int CaptionTag(const QObject* control) { return control->property(kTagProperty).toString().toInt(); }

void SetCaption(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(text);
    else if (control->isWindow())
        control->setWindowTitle(text);
}

QString Caption(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(control))
        return frame->title();
    return control->windowTitle();
}

SetupTextBox::SetupTextBox(QWidget* parent) : QLineEdit(parent) {
    // The box's own text, not the signal's: a fix made while the edit is reported is followed by
    // one more report of the text before the fix.
    connect(this, &QLineEdit::textChanged, this, [this] { lastText_ = text(); });
    // QLineEdit emits textEdited before textChanged, so lastText_ still holds the text from before
    // the edit when OnTextEdited runs. setText does not emit textEdited, which keeps text set by
    // code uncut and the repair from calling itself.
    connect(this, &QLineEdit::textEdited, this, &SetupTextBox::OnTextEdited);
}

void SetupTextBox::SetMasked(bool masked) {
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // The style is made once per box and found again as its child; after that the echo mode alone
    // switches the masking.
    if (masked && !findChild<StarPasswordStyle*>()) {
        // QProxyStyle takes ownership of its base style, so it gets a new one of the same name
        // rather than the application's own.
        auto* style = new StarPasswordStyle(QStyleFactory::create(QApplication::style()->name()));
        // setStyle does not take ownership; the parent frees the style with the box.
        style->setParent(this);
        setStyle(style);
    }
}

void SetupTextBox::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A typed character; editing keys (Backspace, Delete, arrows, shortcuts) pass on.
    if (plainKey && typed.size() == 1 && typed[0].unicode() >= 0x20 && typed[0].unicode() != 0x7F) {
        const int code = typed[0].unicode();
        // A box without a filter admits every character that gets here.
        const bool admitted = !filter_ || filter_(code);
        // Selected text will be replaced, so it does not count: with a limit of 8, a full box with
        // 3 characters selected has 5 and takes the key.
        const bool room = text().size() - selectedText().size() < limit_;
        if (!admitted || !room) {
            // Accepting the event drops the key here instead of passing it to the parent widget.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// Every user edit ends here, paste and drop included: what was put in is cut to the
// characters the record can hold and to the room left under the limit.
void SetupTextBox::OnTextEdited(const QString& now) {
    // This is a reference, and setText below changes lastText_, so `before` must not be read after
    // that call.
    const QString& before = lastText_;
    qsizetype prefix = 0;
    while (prefix < now.size() && prefix < before.size() && now[prefix] == before[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The common end may not overlap the common start. When "aa" becomes "aaa" the start takes 2
    // characters and the end none, which leaves one inserted "a".
    while (suffix < now.size() - prefix && suffix < before.size() - prefix &&
           now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix])
        ++suffix;
    const QString inserted = now.mid(prefix, now.size() - prefix - suffix);
    QString kept;
    std::copy_if(inserted.begin(), inserted.end(), std::back_inserter(kept), IsPrintableAscii);
    const qsizetype around = now.size() - inserted.size();
    // With a limit of 8, pasting "xyzuvw" into the middle of "ABCD" leaves 4 characters around it
    // and room for 4, so the result is "ABxyzuCD".
    const qsizetype room = std::max<qsizetype>(0, limit_ - around);
    // An edit that does not lengthen the text is not cut, so a stored text longer than the limit
    // can still be changed and shortened.
    if (kept.size() > room && now.size() > before.size())
        kept.truncate(room);
    // Leaving the text alone keeps the cursor and the undo history, both of which setText resets.
    if (kept == inserted)
        return;
    const QString fixed = now.left(prefix) + kept + now.right(suffix);
    setText(fixed);
    // setText moves the cursor to the end; this puts it back behind what was inserted.
    setCursorPosition(static_cast<int>(prefix + kept.size()));
}

void SetupTextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    // A click that gave the focus would place the cursor on release; select again then.
    selectAfterClick_ = event->reason() == Qt::MouseFocusReason;
}

void SetupTextBox::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (selectAfterClick_) {
        selectAfterClick_ = false;
        // A selection the user made by dragging is kept.
        if (!hasSelectedText())
            selectAll();
    }
}

void SetupTextBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Cleared for every reason, before the early returns, so that an old click cannot cause a
    // selection later.
    selectAfterClick_ = false;
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:  // another window (a message, a dialog) came up
    case Qt::PopupFocusReason:         // a menu or a list's drop-down opened
    case Qt::MenuBarFocusReason:
        return;
    default: emit lostFocus(this);
    }
}

OptionPair::OptionPair(QWidget* parent, const QString& name, const QString& caption0, const QString& caption1)
    : QWidget(parent), name_(name), group_(new QButtonGroup(this)) {
    const QString captions[2] = {caption0, caption1};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(captions[i], this);
        button->setObjectName(name);
        SetControlIndex(button, i);
        // The group id equals the array index, so checkedId and idToggled give the index directly.
        group_->addButton(button, i);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change toggles both buttons, one off and one on; only the one switched on is reported.
        if (checked)
            emit selected(id);
    });
}

QRadioButton* OptionPair::Button(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

int OptionPair::Selected() const { return group_->checkedId(); }

void OptionPair::Select(int index) {
    // An index without a button is ignored. Selecting the checked button again toggles nothing and
    // so emits nothing.
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, int tag, const TwipsRect& twips, Qt::Alignment align) {
    auto* label = new QLabel(caption, parent);
    label->setAlignment(align);
    SetCaptionTag(label, tag);
    SetTwipsGeometry(label, twips);
    return label;
}

QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& caption, int tag, const TwipsRect& twips) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    SetCaptionTag(frame, tag);
    SetTwipsGeometry(frame, twips);
    return frame;
}

QComboBox* MakeList(QWidget* parent, const QString& name, const TwipsRect& twips, int index) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // A negative index leaves the property unset, so ControlIndex gives -1 for a list outside any
    // array.
    if (index >= 0)
        SetControlIndex(list, index);
    list->setMaxVisibleItems(12);
    SetTwipsGeometry(list, twips);
    return list;
}

QSlider* MakeSlider(QWidget* parent, const QString& name, int maximum, const TwipsRect& twips) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    SetTwipsGeometry(slider, twips);
    return slider;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int tag,
                        const TwipsRect& twips) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog, a push button is auto-default unless told otherwise and could then be pressed
    // by Enter from another control.
    button->setAutoDefault(false);
    SetCaptionTag(button, tag);
    SetTwipsGeometry(button, twips);
    return button;
}

OptionPair* MakeOptionPair(QWidget* parent, const QString& name, const QString& caption0, const QString& caption1,
                           const TwipsRect& twips) {
    auto* pair = new OptionPair(parent, name, caption0, caption1);
    SetTwipsGeometry(pair, twips);
    // The second button starts half-way, or right after a first caption that needs more.
    const int half = twips.width() / 2;
    QRadioButton* first = pair->Button(0);
    const QStyle* style = first->style();
    // The indicator, its spacing, the caption and 3 spare pixels are summed in pixels, then
    // converted to twips to compare with `half`.
    const int firstNeeds = (style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, first) +
                            style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, first) +
                            first->fontMetrics().horizontalAdvance(first->text()) + 3) *
                           kTwipsPerPixel;
    // The cap keeps about a quarter of the width for the second button. With a width of 3000, a
    // first caption needing 900 puts the second at 1500, one needing 1800 at 1800 and one needing
    // 2600 at 2250.
    const int second = std::max(half, std::min(firstNeeds, twips.width() - half / 2));
    SetTwipsGeometry(pair->Button(0), TwipsRect(0, 0, second, twips.height()));
    SetTwipsGeometry(pair->Button(1), TwipsRect(second, 0, twips.width() - second, twips.height()));
    return pair;
}

}  // namespace setup
