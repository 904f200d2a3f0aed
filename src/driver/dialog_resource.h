// Dialog 101, the configuration dialog, as the resource describes it: the
// controls in their order, with texts (UTF-8) and places in dialog units.
#pragma once

#include <array>

namespace tavo::driver {

enum class ControlKind { DefaultButton, Button, CheckBox, StaticText, GroupBox, RadioButton };

struct DialogRect {
    int x, y, width, height;
};

struct DialogControl {
    int id;  // -1 for the controls without an id
    ControlKind kind;
    const char* text;
    DialogRect rect;
};

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdDebugMessages = 1000;
inline constexpr int kIdAddressGroup = 1001;
inline constexpr int kIdLoadAtBoot = 1003;
inline constexpr int kIdFirstAddress = 1004;
inline constexpr int kIdLastAddress = 1014;

inline constexpr DialogRect kDialogRect{4, 17, 198, 165};
inline constexpr const char* kDialogCaption = "IO Interface Treiber für Tavo";
inline constexpr const char* kDialogFontFamily = "MS Sans Serif";
inline constexpr int kDialogFontPoints = 8;

inline constexpr std::array<DialogControl, 19> kDialogControls{{
    {kIdOk, ControlKind::DefaultButton, "OK", {7, 111, 50, 14}},
    {kIdCancel, ControlKind::Button, "Cancel", {7, 133, 50, 14}},
    {kIdDebugMessages, ControlKind::CheckBox, "Output Debugging Messages", {10, 20, 105, 10}},
    {kIdLoadAtBoot, ControlKind::CheckBox, "Load driver when Windows boots ", {10, 48, 118, 10}},
    {-1, ControlKind::StaticText, "(Watch debug monitor)", {25, 31, 75, 8}},
    {-1, ControlKind::GroupBox, "Driver Options", {5, 4, 128, 66}},
    {kIdAddressGroup, ControlKind::GroupBox, "IO-Adresse", {136, 4, 56, 152}},
    {1004, ControlKind::RadioButton, "0x300", {142, 17, 46, 12}},
    {1005, ControlKind::RadioButton, "0x308", {142, 29, 46, 12}},
    {1006, ControlKind::RadioButton, "0x310", {142, 41, 46, 12}},
    {1007, ControlKind::RadioButton, "0x318", {142, 53, 46, 12}},
    {1008, ControlKind::RadioButton, "0x320", {142, 65, 46, 12}},
    {1009, ControlKind::RadioButton, "0x328", {142, 77, 46, 12}},
    {1010, ControlKind::RadioButton, "0x330", {142, 89, 46, 12}},
    {1011, ControlKind::RadioButton, "0x338", {142, 101, 46, 12}},
    {1012, ControlKind::RadioButton, "0x340", {142, 113, 46, 12}},
    {1013, ControlKind::RadioButton, "0x348", {142, 125, 46, 12}},
    {1014, ControlKind::RadioButton, "0x350", {142, 137, 46, 12}},
    {-1, ControlKind::StaticText, "Dieser Treiber unterstützt keinen Interrupt- oder DMA-Betrieb", {8, 82, 124, 23}},
}};

// Dialog units to pixels with the dialog font's average character width and
// height, rounded down as the old dialog manager did.
inline constexpr int dialogUnitsToPixelsX(int units, int avgCharWidth) { return units * avgCharWidth / 4; }
inline constexpr int dialogUnitsToPixelsY(int units, int charHeight) { return units * charHeight / 8; }

}  // namespace tavo::driver
