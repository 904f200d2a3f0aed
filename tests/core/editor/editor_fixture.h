// A small library and a worksheet over it, and ways to look at the result:
// a one-line-per-element description, and the bytes the simulation file
// would hold.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/editor/worksheet.h"
#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo::test {

// Types, all drawn 32 x 32: 1 "Sprung" (one output), 3 "Summierer" (two
// inputs, one output), 2 "Plotter" (one input; an instrument).
inline void fillLibrary(Library& library) {
    auto add = [&](int number, const char* name, int in, int out, int par) {
        MRefObject* t = library.NewRefObject();
        t->Number = static_cast<std::int16_t>(number);
        t->Name = name;
        t->AllocArrays(in, out, par);
        for (int i = 0; i < par; ++i) {
            t->Params[static_cast<std::size_t>(i)] = {static_cast<float>(i + 1), "Wert"};
        }
        return t;
    };
    MRefObject* step = add(1, "Sprung", 0, 1, 1);
    step->Outputs[0] = {32, 16, 0};
    MRefObject* plot = add(2, "Plotter", 1, 0, 1);
    plot->Inputs[0] = {0, 16, 0};
    MRefObject* sum = add(3, "Summierer", 2, 1, 0);
    sum->Inputs[0] = {0, 8, 0};
    sum->Inputs[1] = {0, 24, 0};
    sum->Outputs[0] = {32, 16, 0};
    sum->EngineInfo = 1;
}

inline std::string describe(const Diagram& d) {
    std::ostringstream s;
    for (const auto& b : d.ObjectList()) {
        s << "B" << b->Number << " t" << b->RefNumber << " " << b->X << "," << b->Y << "\n";
    }
    for (const auto& w : d.ConnectionList()) {
        s << "W" << w->Number << " " << w->FromObject << "." << w->FromPort << ">" << w->ToObject << "." << w->ToPort;
        for (const MGraCon& g : w->Segments) s << " " << g.X1 << "," << g.Y1 << "-" << g.X2 << "," << g.Y2;
        s << "\n";
    }
    return s.str();
}

inline bool allOrthogonal(const Diagram& d) {
    for (const auto& w : d.ConnectionList()) {
        for (const MGraCon& g : w->Segments) {
            if (!g.isHorizontal() && !g.isVertical()) return false;
        }
    }
    return true;
}

// The parameter dialog: sets the name and the first value as a person would.
class ScriptedBlockEditor : public BlockEditor {
public:
    void EditBlock(MObject& block) override {
        ++opened;
        block.Name = name;
        if (block.ParCount() > 0) block.Params[0].Value = value;
    }
    std::string name = "geändert";
    float value = 42.0f;
    int opened = 0;
};

class WorksheetTest : public ::testing::Test {
public:
    void SetUp() override {
        fillLibrary(library);
        for (int t : {1, 2, 3}) sheet.Sizes().SetTypeSize(t, {32, 32});
    }

    // Worksheet pixels to view pixels at the present zoom and scroll.
    WPoint view(int x, int y) const { return sheet.View().ToView(WPoint{x, y}); }
    // A click: pressed and released at one place.
    void down(int x, int y, MouseButton b = MouseButton::Left, MouseModifiers mods = {}) {
        const WPoint v = view(x, y);
        sheet.MouseDown(v.x, v.y, b, mods);
        sheet.MouseUp(v.x, v.y, b);
    }
    void press(int x, int y, MouseModifiers mods = {}) {
        const WPoint v = view(x, y);
        sheet.MouseDown(v.x, v.y, MouseButton::Left, mods);
    }
    void release(int x, int y) {
        const WPoint v = view(x, y);
        sheet.MouseUp(v.x, v.y, MouseButton::Left);
    }
    void move(int x, int y) {
        const WPoint v = view(x, y);
        sheet.MouseMove(v.x, v.y);
    }
    void drop(int type, int x, int y) {
        const WPoint v = view(x, y);
        ASSERT_TRUE(sheet.FormDragDrop(type, v.x, v.y));
    }

    std::string simBytes() {
        const std::string file = dir.file("d.sim");
        SaveSimulation(diagram, params, file);
        return readBytes(file);
    }

    Library library;
    Diagram diagram;
    RecordingUi ui;
    Worksheet sheet{diagram, library, ui};
    SimParameters params;
    TempDir dir;
};

}  // namespace tavo::test
