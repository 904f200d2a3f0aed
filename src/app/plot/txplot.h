// TXPlot: the window "Messdaten" that shows one measurement: the curves over
// the time axis with the axes, a legend, an info box and the title. The
// person zooms with the left mouse button, returns to the full view with the
// right one, changes fonts by double clicks and configures the presentation
// through the menu "&Messdaten". The window frees itself once closed.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "core/plot/plot_data.h"
#include "core/plot/plot_view.h"

class QAction;
class QLabel;
class QMenu;
class QPainter;

namespace tavo {

class PlotRegistry;
class PlotSink;

class TXPlot : public QWidget {
    Q_OBJECT

public:
    // Created hidden. `currentSimulationFile` names the diagram the
    // measurement comes from; its file name part goes into the info box.
    explicit TXPlot(PlotRegistry& registry, std::string_view currentSimulationFile = {}, QWidget* parent = nullptr);
    ~TXPlot() override;

    // ---- what the run and the plot file call --------------------------------
    void ResetCurveNames();
    void SetCurveName(int index, std::string_view name);
    void AllocCurves(int curveCount, int pointCount);
    void SetTimeAxis(double start, double end);
    void SetPlotTitle(std::string_view text);
    void SetPoint(int curve, int index, float value);
    void KeepPoints(int count);
    // Data ranges anew, then layout and repaint.
    void Rescale();

    // Reads a plot file into this freshly created window and lays it out.
    // Raises IoError as LoadPlot does; the window is then not to be shown.
    void LoadFile(const std::string& file);

    // A handle for the run: forwards to this window while it exists and
    // ignores every call once it has freed itself.
    std::shared_ptr<PlotSink> Sink();

    // Draws the measurement as one printed page of width x height device
    // units on `painter` (frame, plot, title), then lays the window out for
    // the screen again. A zoomed view stays zoomed on the page. The print
    // command runs its printer dialog and job around this.
    void PrintPage(QPainter& painter, int width, int height);

    // ---- layout and drawing ------------------------------------------------
    // The resize handler: layout for the client area, the minimum size, the
    // title's place, repaint.
    void Relayout();
    void Transform();

    // Shown for the first time, the window steps aside from the other plot
    // windows (PlotRegistry::PlaceOnFirstShow).
    void setVisible(bool visible) override;

    PlotData& data() { return data_; }
    const PlotData& data() const { return data_; }
    const PlotView& view() const { return view_; }

    // The axis font and the title font as the window holds them.
    void SetAxisFont(const FontDesc& font);
    void SetTitleFont(const FontDesc& font);

    // ---- menu and controls ---------------------------------------------------
    // "&Messdaten" (group index 10) with "&Konfigurieren": merged into the
    // main window's menu bar before "&Hilfe" while this window is active.
    QMenu* Datei1() const { return datei1_; }
    QAction* Konfigurieren1() const { return konfigurieren1_; }
    static constexpr int kMenuGroupIndex = 10;
    static constexpr int kHelpContext = 1013;
    QLabel* Title() const { return title_; }

public slots:
    // Opens the configuration dialog; OK takes its settings over.
    void Konfigurieren1Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    void TitleDblClick();
    void FormDblClick();
    void updateTitleLabel();
    void invalidatePicture();
    int screenWidth() const;

    PlotRegistry& registry_;
    PlotData data_;
    PlotView view_;
    QLabel* title_;
    QMenu* datei1_;
    QAction* konfigurieren1_;
    QPixmap picture_;
    bool pictureValid_ = false;
    bool inRelayout_ = false;
    bool placed_ = false;
};

}  // namespace tavo
