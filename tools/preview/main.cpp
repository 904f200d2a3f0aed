// tavo-preview: draws a diagram file as the worksheet shows it (block
// pictures, wires with their corner squares and arrowheads, the 8-pixel
// grid) into a PNG, to look at a diagram without starting the program.
//
//   tavo-preview <library.OBD> <diagram.SIM> <out.png>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/ui.h"

namespace {

// Takes the place of message boxes while a diagram loads: the text goes to stderr and the answer
// comes at once from FirstButton, so loading doesn't wait for a user.
class StderrUi : public tavo::Ui {
public:
    tavo::MsgAnswer message(tavo::MsgKind, std::string_view caption, std::string_view text, tavo::MsgButtons buttons,
                            int) override {
        // A string_view need not end in a zero byte, so the length is passed as the precision,
        // which printf expects as an int.
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        return tavo::FirstButton(buttons);
    }
};

// The tip sits on the end point of `s`, and the order of its two points gives the direction:
// (10,20) to (50,20) yields the tip (50,20) with corners (45,15) and (45,25). X is compared first,
// so a slanted segment gets a horizontal head; one of zero length falls through to the last case
// and points up.
void drawArrow(QPainter& p, const tavo::MGraCon& s) {
    const int h = 5, x2 = s.X2, y2 = s.Y2;
    QPolygon tri;
    if (s.X1 < s.X2)
        tri << QPoint(x2, y2) << QPoint(x2 - h, y2 - h) << QPoint(x2 - h, y2 + h);
    else if (s.X1 > s.X2)
        tri << QPoint(x2, y2) << QPoint(x2 + h, y2 - h) << QPoint(x2 + h, y2 + h);
    else if (s.Y1 < s.Y2)
        tri << QPoint(x2, y2) << QPoint(x2 - h, y2 - h) << QPoint(x2 + h, y2 - h);
    else
        tri << QPoint(x2, y2) << QPoint(x2 - h, y2 + h) << QPoint(x2 + h, y2 + h);
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(tri);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QGuiApplication, which picks its platform plugin on construction; a value
    // already set is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // Counted after QGuiApplication has removed the options Qt itself understands from argc and
    // argv.
    if (argc != 4) {
        std::fprintf(stderr, "usage: tavo-preview <library.OBD> <diagram.SIM> <out.png>\n");
        return 2;
    }
    try {
        tavo::Library library;
        tavo::LoadObjectLibrary(library, argv[1]);
        tavo::Diagram diagram;
        tavo::SimParameters params;
        StderrUi ui;
        tavo::LoadSimulation(diagram, params, argv[2], ui);
        // Only reported; the drawing goes on with what was loaded.
        if (!tavo::DiagramIsConsistent(diagram, library)) std::fprintf(stderr, "diagram is not consistent\n");
        const std::filesystem::path libDir = std::filesystem::path(argv[1]).parent_path();

        int w = 200, h = 100;
        std::vector<std::pair<const tavo::MObject*, QImage>> pictures;
        for (const auto& b : diagram.ObjectList()) {
            const tavo::MRefObject* type = library.FindRefObject(b->RefNumber);
            QImage pic;
            // With an unknown type or an unreadable bitmap `pic` stays null: it counts as 0 by 0
            // here and draws nothing later.
            if (type) pic.load(QString::fromStdString((libDir / type->BitmapFile.str()).string()));
            // Grows the canvas to leave a 50-pixel margin: a 40-pixel-wide picture at X 300 needs
            // a width of 390.
            w = std::max(w, b->X + pic.width() + 50);
            h = std::max(h, b->Y + pic.height() + 50);
            pictures.emplace_back(b.get(), pic);
        }
        for (const auto& c : diagram.ConnectionList()) {
            for (const auto& s : c->Segments) {
                w = std::max({w, s.X1 + 50, s.X2 + 50});
                h = std::max({h, s.Y1 + 50, s.Y2 + 50});
            }
        }
        QImage image(w, h, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(Qt::white);
        QPainter p(&image);
        // Grid first, then wires, then pictures: each layer covers the one before.
        for (int y = 0; y < h; y += 8) {
            for (int x = 0; x < w; x += 8) image.setPixel(x, y, qRgb(200, 200, 200));
        }
        p.setPen(Qt::black);
        for (const auto& c : diagram.ConnectionList()) {
            for (const auto& s : c->Segments) {
                p.drawLine(s.X1, s.Y1, s.X2, s.Y2);
                // Centred on the segment's start: X1 = 40 covers columns 38 to 42. The wire's
                // final end gets the arrowhead instead.
                p.fillRect(QRect(s.X1 - 2, s.Y1 - 2, 5, 5), QColor(0, 0, 255));
            }
            if (!c->Segments.empty()) drawArrow(p, c->Segments.back());
        }
        for (const auto& [b, pic] : pictures) p.drawImage(b->X, b->Y, pic);
        p.end();
        if (!image.save(QString::fromUtf8(argv[3]), "PNG")) {
            std::fprintf(stderr, "tavo-preview: cannot write %s\n", argv[3]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavo-preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
