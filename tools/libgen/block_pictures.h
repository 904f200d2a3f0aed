// Draws the picture of a block type from its description: a white block with
// a black frame, the symbol of what it does, and a mark at every port.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

#include "libgen/block_catalog.h"

namespace tavo::libgen {

class PictureRenderer {
public:
    // Reads the font files from `fontDir` (DejaVu Sans, regular and bold).
    // Glyphs are drawn as unhinted outlines, so the pictures depend on the
    // font files only, not on the font configuration of the machine.
    // Raises std::runtime_error when a font file is missing.
    explicit PictureRenderer(const QString& fontDir = QStringLiteral("/usr/share/fonts/truetype/dejavu"));

    QImage render(const BlockDesc& block) const;

    const QByteArray& sansFont() const { return sans_; }
    const QByteArray& boldFont() const { return bold_; }

private:
    QByteArray sans_;
    QByteArray bold_;
};

// Writes one BMP per block into `dir`, named by its BitmapFile. Raises
// std::runtime_error when a file cannot be written.
void WritePictures(const std::vector<BlockDesc>& blocks, const PictureRenderer& renderer, const QString& dir);

// All pictures enlarged, in palette order and grouped by tab, with their
// names: a sheet for looking at the library as a whole.
QImage ContactSheet(const std::vector<BlockDesc>& blocks, const PictureRenderer& renderer, int scale = 3);

}  // namespace tavo::libgen
