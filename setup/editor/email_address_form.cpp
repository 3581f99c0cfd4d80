/*
 * Builds a modal window with one sender box and four receiver boxes and moves their text to and
 * from the event part of the session's record. The constructor puts no text in the boxes; Load
 * does, so it must run before the window is used, because OK writes the five boxes back whatever
 * they hold. Reads and writes both find their place in the record through FieldOf. The boxes write
 * straight into the shared record, so there is no working copy that Cancel could drop.
 */
#include "setup/editor/email_address_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/editor/twips.h"
#include "setup/link/value_helpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace setup {

namespace {

// Layout, in twips.
constexpr int kFormWidth = 5400;
constexpr int kGroupLeft = 240, kGroupWidth = 4920;
constexpr int kLabelLeft = 180, kLabelWidth = 540;
constexpr int kBoxLeft = 780, kBoxWidth = 3960, kBoxHeight = 330;
constexpr int kRowPitch = 420, kFirstRow = 330;
constexpr int kButtonWidth = 1320, kButtonHeight = 420;

}  // namespace

EmailAddressSetting::EmailAddressSetting(KovantSession& session, QWidget* parent)
    : ModalForm(QStringLiteral("EmailAddressSetting"), QStringLiteral("E-Mail Address Setting"), 291, parent),
      session_(session) {

    QGroupBox* heading = MakeFrame(this, QStringLiteral("fraEmailAddress"), QStringLiteral("E-Mail Address Setting"), 291,
                                   {120, 120, kFormWidth - 240, 3960});
    // An index of -1 marks the sender, which gets no control index. Tops are counted inside the
    // group: row 2 lies at 330 + 2 * 420 = 1170 twips.
    const auto addBox = [this](QWidget* group, const char* label, int row, const QString& name, int index) {
        const int top = kFirstRow + row * kRowPitch;
        MakeLabel(group, QLatin1String(label), 0, {kLabelLeft, top, kLabelWidth, kBoxHeight});
        auto* box = new SetupTextBox(group);
        box->setObjectName(name);
        if (index >= 0)
            SetControlIndex(box, index);
        box->SetKeyFilter(IsNameKey);
        box->SetInputLimit(kInputLimit);
        SetTwipsGeometry(box, {kBoxLeft, top, kBoxWidth, kBoxHeight});
        connect(box, &SetupTextBox::lostFocus, this, &EmailAddressSetting::CommitBox);
        return box;
    };

    QGroupBox* senderGroup = MakeFrame(heading, QStringLiteral("fraSender"), QStringLiteral("Sender Address"), 228,
                                       {kGroupLeft - 120, 300, kGroupWidth, 810});
    sender_ = addBox(senderGroup, "1 >>", 0, QStringLiteral("txtEmailAddress_Send"), -1);

    QGroupBox* receiverGroup = MakeFrame(heading, QStringLiteral("fraReceiver"), QStringLiteral("Receiver Address"), 173,
                                         {kGroupLeft - 120, 1230, kGroupWidth, 2070});
    const char* receiverLabels[] = {"1 >>", "2 >>", "3 >>", "4 >>"};
    // The loop counter becomes the box's control index, which FieldOf later uses to pick the
    // receiver field, so the order here is the order in the record.
    for (int i = 0; i < 4; ++i)
        receivers_[i] = addBox(receiverGroup, receiverLabels[i], i, QStringLiteral("txtEmailAddress_Receive"), i);

    const int buttonsTop = 3420;
    // Both buttons are placed from the right edge: OK starts at 5400 - 240 - 2640 - 330 = 2190 and
    // ends at 3510, Cancel starts at 3660, which leaves 150 twips between them.
    ok_ = MakeButton(heading, QStringLiteral("cmd_ok"), QStringLiteral("OK"), 0,
                     {kFormWidth - 240 - 2 * kButtonWidth - 330, buttonsTop, kButtonWidth, kButtonHeight});
    cancel_ = MakeButton(heading, QStringLiteral("cmd_cancel"), QStringLiteral("Cancel"), 234,
                         {kFormWidth - 240 - kButtonWidth - 180, buttonsTop, kButtonWidth, kButtonHeight});
    connect(ok_, &QPushButton::clicked, this, &EmailAddressSetting::cmd_ok_Click);
    connect(cancel_, &QPushButton::clicked, this, &EmailAddressSetting::cmd_cancel_Click);

    // Enter anywhere in the window is OK; the window sees the key before the box does.
    PreviewEnterKey(this, [this] { cmd_ok_Click(); });
    setFixedSize(TwipsToPixels(kFormWidth), TwipsToPixels(4200));
}

void EmailAddressSetting::Load() {
    const ProgramState& program = session_.program;
    if (program.languageLibraryLoaded)
        ApplyLanguageToForm(program.languageId, this);
    const ConstPartBytes part = session_.record.Event();
    for (SetupTextBox* box : {receivers_[0], receivers_[1], receivers_[2], receivers_[3], sender_})
        box->setText(QString::fromLatin1(ReadText(part, FieldOf(box))));
}

TextField EmailAddressSetting::FieldOf(const SetupTextBox* box) const {
    // The sender has to be told apart by its pointer first, since it carries no control index to
    // look up.
    return box == sender_ ? event::kMailSender : event::MailReceiver(ControlIndex(box));
}

void EmailAddressSetting::CommitBox(SetupTextBox* box) {
    // Latin-1 gives one byte per character, so the limit of 31 characters also bounds the bytes
    // stored.
    WriteText(session_.record.Event(), FieldOf(box), box->text().toLatin1().toStdString());
}

void EmailAddressSetting::cmd_ok_Click() {
    // Enter runs this without moving the focus, so the box being edited may not have stored its
    // text yet.
    for (SetupTextBox* box : {receivers_[0], receivers_[1], receivers_[2], receivers_[3], sender_})
        CommitBox(box);
    accept();
}

void EmailAddressSetting::cmd_cancel_Click() { reject(); }

}  // namespace setup
