// What the editor's window tests share: the default library with its
// pictures, settings in a fresh folder, a scripted Ui and the picture cache.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "app/editor/mtmimage.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/settings/settings.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo::test {

inline std::string libraryFolder() { return std::string(TAVO_SOURCE_DIR) + "/data/LIB/"; }

struct EditorFixture {
    TempDir dir;
    Settings settings{dir.path().string() + "/"};
    Library library;
    Diagram diagram;
    RecordingUi ui;
    PictureCache pictures;

    EditorFixture() {
        LoadObjectLibrary(library, libraryFolder() + "DEFAULT.OBD");
        settings.SetObjectDatabase(libraryFolder() + "DEFAULT.OBD");
    }
};

}  // namespace tavo::test
