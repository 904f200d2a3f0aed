// The worksheet and the palette as the main window's commands see them.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/shell/shell_views.h"

namespace tavo {

class TForm3;

class WorksheetWindow : public WorksheetView {
public:
    explicit WorksheetWindow(TForm3& form) : form_(form) {}
    // Showing brings it to the front as well.
    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    bool CloseQuery() override;
    bool Modified() const override;
    void DiagramReplaced() override;
    void Saved() override;
    void FinishEditing() override;
    void UpdateCaption() override;
    void SetRunActive(bool active) override;

private:
    TForm3& form_;
};

// A window shown and hidden as a whole: the palette.
class ToggledWindow : public PaletteView {
public:
    explicit ToggledWindow(QWidget& window) : window_(&window) {}
    void Show() override;
    void Hide() override;
    bool IsVisible() const override;

private:
    QPointer<QWidget> window_;
};

}  // namespace tavo
