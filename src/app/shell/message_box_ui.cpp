/*
 * Shows a modal message box and turns the button that ended it into the program's own answer
 * value. The requested button set is first spelled out as a list of answer, text and role; each
 * button added to the box is paired with its answer, and after the box closes that pairing is
 * searched for the clicked button. The calling code waits until the box is closed.
 */
#include "app/shell/message_box_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace tavo {

namespace {

struct ButtonText {
    MsgAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The order counts: the first entry becomes the default button that Enter presses.
std::vector<ButtonText> buttonsOf(MsgButtons buttons) {
    const ButtonText ok{MsgAnswer::Ok, "OK", QMessageBox::AcceptRole};
    const ButtonText cancel{MsgAnswer::Cancel, "Abbrechen", QMessageBox::RejectRole};
    const ButtonText yes{MsgAnswer::Yes, "&Ja", QMessageBox::YesRole};
    const ButtonText no{MsgAnswer::No, "&Nein", QMessageBox::NoRole};
    switch (buttons) {
        case MsgButtons::Ok:
            return {ok};
        case MsgButtons::OkCancel:
            return {ok, cancel};
        case MsgButtons::YesNo:
            return {yes, no};
        case MsgButtons::YesNoCancel:
            return {yes, no, cancel};
        case MsgButtons::AbortRetryIgnore:
            return {{MsgAnswer::Abort, "&Abbrechen", QMessageBox::RejectRole},
                    {MsgAnswer::Retry, "&Wiederholen", QMessageBox::AcceptRole},
                    {MsgAnswer::Ignore, "&Ignorieren", QMessageBox::DestructiveRole}};
        case MsgButtons::RetryCancel:
            return {{MsgAnswer::Retry, "&Wiederholen", QMessageBox::AcceptRole}, cancel};
    }
    // Reached only for a value outside the cases above; the box then still has a button to close
    // it.
    return {ok};
}

QMessageBox::Icon iconOf(MsgKind kind) {
    switch (kind) {
        case MsgKind::Information:
            return QMessageBox::Information;
        case MsgKind::Warning:
            return QMessageBox::Warning;
        case MsgKind::Error:
            return QMessageBox::Critical;
        case MsgKind::Confirmation:
            return QMessageBox::Question;
        case MsgKind::Plain:
            return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgAnswer MessageBoxUi::message(MsgKind kind, std::string_view caption, std::string_view text, MsgButtons buttons,
                                int helpContext) {
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    QMessageBox box(iconOf(kind), QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton*, MsgAnswer>> answers;
    const std::vector<ButtonText> list = buttonsOf(buttons);
    for (const ButtonText& b : list) answers.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), b.answer);
    // Enter gives the first button, Escape the cancelling one (or the only).
    box.setDefaultButton(qobject_cast<QPushButton*>(answers.front().first));
    for (const auto& [button, answer] : answers) {
        // The last match wins: with Yes, No and Cancel, No is set first and then replaced by
        // Cancel. Abort, Retry and Ignore match nothing here, so Qt picks Abort, the only button
        // with the reject role.
        if (answer == MsgAnswer::Cancel || answer == MsgAnswer::No || answers.size() == 1) box.setEscapeButton(button);
    }
    QPushButton* help = nullptr;
    if (helpContext != 0 && help_) {
        help = box.addButton(QStringLiteral("Hilfe"), QMessageBox::HelpRole);
        // The help button shows the page and leaves the box open.
        help->disconnect();
        QObject::connect(help, &QPushButton::clicked, [this, helpContext] { help_(helpContext); });
    }
    box.exec();
    for (const auto& [button, answer] : answers) {
        if (box.clickedButton() == button) return answer;
    }
    // Closed by the window's close box: the box's Escape answer.
    for (const auto& [button, answer] : answers) {
        if (button == box.escapeButton()) return answer;
    }
    // Reached only when neither the clicked button nor the escape button is in the list.
    return FirstButton(buttons);
}

}  // namespace tavo
