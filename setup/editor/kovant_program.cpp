/*
 * Runs the program from the model choice to the end of the event loop, with the session and the
 * windows living on this function's stack.
 */
#include "setup/editor/kovant_program.h"

#include "setup/editor/main_form.h"
#include "setup/editor/select_model.h"
#include "setup/editor/transfer_commands.h"

#include <QApplication>
#include <QStyleFactory>

namespace setup {

int RunKovant(const TransferIntervals& intervals) {
    QApplication::setApplicationName(QStringLiteral("Kovant"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    KovantSession session;
    SelectModel selectModel(session);
    if (selectModel.exec() != QDialog::Accepted)
        return 0;  // Close, or the window closed from its frame: the program ends

    // The link comes first because the window's constructor already uses its hooks; Attach needs
    // the finished window.
    TransferCommands link(session, intervals);
    MainForm mainForm(session, link.Hooks());
    link.Attach(mainForm);
    mainForm.show();
    return QApplication::exec();
}

}  // namespace setup
