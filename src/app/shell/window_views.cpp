/*
 * Passes the main window's commands on to the worksheet form and the palette window.
 * WorksheetWindow keeps a plain reference, so the form must outlive it; ToggledWindow keeps a
 * QPointer and tolerates the loss of its window.
 */
#include "app/shell/window_views.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/editor/tform3.h"

namespace tavo {

void WorksheetWindow::Show() {
    form_.show();
    form_.raise();
    form_.activateWindow();
}

void WorksheetWindow::Hide() { form_.hide(); }
bool WorksheetWindow::IsVisible() const { return form_.isVisible(); }
bool WorksheetWindow::CloseQuery() { return form_.FormCloseQuery(); }
bool WorksheetWindow::Modified() const { return form_.Modified(); }
void WorksheetWindow::DiagramReplaced() { form_.ResetHistory(); }
void WorksheetWindow::Saved() { form_.MarkSaved(); }
void WorksheetWindow::UpdateCaption() { form_.UpdateCaption(); }
void WorksheetWindow::SetRunActive(bool active) { form_.SetRunActive(active); }

// Through the window's own Escape, so that its pictures follow the core.
void WorksheetWindow::EndStep() {
    if (form_.Core().EditMode() == EditState::esIdle) return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form_, &escape);
}

void ToggledWindow::Show() {
    // The QPointer turns null when the widget is deleted; showing then does nothing, and IsVisible
    // answers false.
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ToggledWindow::Hide() {
    if (window_) window_->hide();
}

bool ToggledWindow::IsVisible() const { return window_ && window_->isVisible(); }

}  // namespace tavo
