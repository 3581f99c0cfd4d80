// The text boxes' checks: when a box loses the focus, and for the visible tab before a
// command that saves, transfers or changes the layout.
#include "setup/editor/controls.h"
#include "setup/editor/frame_rate.h"
#include "setup/editor/main_form.h"
#include "setup/editor/text_fields.h"
#include "setup/link/message_ids.h"

namespace setup {

void MainForm::OnTextFieldLostFocus(SetupTextBox* box) {
    // While a refusal is being reported, the focus moves to the message and back to the
    // refused box; the boxes it passes through are not checked on the way.
    if (unloading_ || committing_)
        return;
    CommitBox(box);
}

// Checks the box's text and stores it in the layout in use; a refusal is reported and
// the focus goes back to the box, whose text stays for the user to correct.
// `keepWhenEmptied`: an empty box shows its stored value again, whatever its own rule.
bool MainForm::CommitBox(SetupTextBox* box, bool keepWhenEmptied) {
    const TextBoxSpec& spec = TextBox(box->objectName().toStdString());
    const CommitOutcome outcome =
        CommitTextBox(session_.record, spec, CameraChannel(), box->text(),
                      keepWhenEmptied ? std::optional<EmptyText>(EmptyText::Keep) : std::nullopt);
    if (outcome.refill)
        box->setText(*outcome.refill);
    if (outcome.accepted)
        return true;
    committing_ = true;
    ShowMessageId(outcome.message);
    box->setFocus(Qt::OtherFocusReason);
    committing_ = false;
    return false;
}

bool MainForm::CollectBoxes(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString boxName = QLatin1String(name);
        // An FTP password emptied and then left is cleared; emptied and followed directly
        // by a command, it comes back.
        if (!CommitBox(TextBoxControl(boxName), boxName == QLatin1String("txtFtpPassword")))
            return false;
    }
    return true;
}

// The Record tab has no boxes: its check is the Mux frame-rate budget, from the rates the
// record holds whatever the record type.
bool MainForm::CollectRecordTab() {
    ShowMuxFrameRateTotal();
    if (muxFrameRateTotal_ <= FrameRateLimit(session_.program.videoType, MuxResolution(session_.record)))
        return true;
    ShowMessageId(msg::kFrameRateTooHigh);
    return false;
}

bool MainForm::CollectControlValues() {
    switch (static_cast<SetupTab>(VisibleTab())) {
    case SetupTab::Camera: return CollectBoxes({"txtCameraName", "txtPTZID"});
    case SetupTab::Record: return CollectRecordTab();
    case SetupTab::Event:
        return CollectBoxes({"txtFtpServerIP", "txtFtpID", "txtFtpPassword", "txtTargetPath", "txtSMTPServerIP",
                             "txtAuthenticationPassword"});
    case SetupTab::Network:
        // Every box of the tab, those of the hidden sub-frames too; the DNS address box
        // edits nothing in the old layout and passes.
        return CollectBoxes({"txtDNSServer1", "txtDNSPort1", "txtDNSServer2", "txtDNSPort2", "txtDNSAddress",
                             "txtAdminPassword", "txtUserPassword", "txtPPPOEPort", "txtID", "txtPassword",
                             "txtDHCPPort", "txtNetworkPort", "txtIPAddress", "txtSubnetMask", "txtGateway"});
    case SetupTab::System: return CollectBoxes({"txtDVRName", "txtSystemPassword"});
    case SetupTab::Playback:
    case SetupTab::Display: break;
    }
    return true;  // Playback, Display, or no tab shown: nothing to check
}

}  // namespace setup
