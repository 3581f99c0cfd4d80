#pragma once
// EmailAddressSetting: the sender and the four receiver addresses of the DVR's event
// e-mails, in the event part of the layout in use.
//
// Each box stores its address as soon as the focus moves on from it, as the setup tabs'
// boxes do; OK stores all five again and closes the window. Cancel closes it without
// storing again: what the boxes stored on losing the focus stays stored.
#include "setup/editor/kovant_session.h"
#include "setup/editor/modal_form.h"
#include "setup/link/record_bytes.h"

namespace setup {

class SetupTextBox;

class EmailAddressSetting : public ModalForm {
    Q_OBJECT
public:
    // An address field holds 32 characters; a box admits 31, so that a typed address is
    // always followed by a NUL.
    static constexpr int kInputLimit = 31;

    explicit EmailAddressSetting(KovantSession& session, QWidget* parent = nullptr);

    // Form_Load: language texts, and the five boxes show their fields.
    void Load();
    void cmd_ok_Click();
    void cmd_cancel_Click();

    SetupTextBox* SenderBox() const { return sender_; }
    SetupTextBox* ReceiverBox(int index) const { return receivers_[index]; }

private:
    // Stores the box's text, then NULs up to the field's width (an empty box removes the
    // address). Nothing is checked.
    void CommitBox(SetupTextBox* box);
    TextField FieldOf(const SetupTextBox* box) const;

    KovantSession& session_;
    SetupTextBox* sender_;
    SetupTextBox* receivers_[4];
};

}  // namespace setup
