#include "host/pausepanel.h"

#include "host/playhud.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vesmira::hud {
namespace {

constexpr const char* MainRows[4] = {"Resume", "Save State", "Load State", "Quit to Library"};

// The panel's geometry is drawn for 360 x 272; a smaller panel takes every
// position and size in proportion, while the text keeps the font's own size
// and is wrapped or cut to its row instead.
struct Scale
{
    double x = 1.0, y = 1.0;
    int h(int v) const { return int(std::lround(v * x)); }
    int v(int v) const { return int(std::lround(v * y)); }
    Box box(int left, int top, int right, int bottom) const
    {
        return {h(left), v(top), h(right) - h(left), v(bottom) - v(top)};
    }
};

int linesThatFit(int height, int pitch)
{
    return height < CellHeight + 2 + pitch ? 1 : (height - 2 - CellHeight) / pitch + 1;
}

using LineMaker = std::function<std::vector<std::string>(int maxCells, int maxLines)>;

// The text of a row or cell: on one line at the given offsets when it fits,
// else wrapped over the lines the box holds, centred in its height. Lines
// move closer together when that is what keeps the whole text.
TextBlock placeText(const Box& box, int insetX, int offsetY, const LineMaker& makeLines)
{
    const int cells = (box.width - 2 * insetX) / CellWidth;
    int pitch = LinePitch;
    std::vector<std::string> lines = makeLines(cells, linesThatFit(box.height, pitch));
    const int closerLines = linesThatFit(box.height, TightLinePitch);
    if (isCut(lines) && closerLines > int(lines.size())) {
        std::vector<std::string> closer = makeLines(cells, closerLines);
        if (!isCut(closer)) {
            lines = std::move(closer);
            pitch = TightLinePitch;
        }
    }
    const int count = int(lines.size());
    const int y = count == 1 ? box.y + offsetY : box.y + (box.height - CellHeight - pitch * (count - 1)) / 2;
    return {box.x + insetX, y, pitch, std::move(lines)};
}

} // namespace

Box pausePanelBox(int width, int height)
{
    const int panelWidth = fittedSize(width, PanelWidth), panelHeight = fittedSize(height, PanelHeight);
    return {(width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight};
}

PanelLayout pausePanelContents(const PlayHud& hud, int panelWidth, int panelHeight)
{
    const Scale s{double(panelWidth) / PanelWidth, double(panelHeight) / PanelHeight};
    PanelLayout layout;
    layout.panel = {0, 0, panelWidth, panelHeight};
    const std::string title = hud.pausePage == 0   ? "PAUSED"
                              : hud.pausePage == 1 ? "SAVE STATE"
                                                   : "LOAD STATE";
    layout.title = {s.h(20), s.v(18), LinePitch, fitLines(title, (panelWidth - 2 * s.h(20)) / CellWidth, 1)};

    const auto entry = [&](int item, const Box& box, int insetX, int offsetY, const LineMaker& makeLines) {
        layout.entries.push_back({item, box, placeText(box, s.h(insetX), s.v(offsetY), makeLines)});
    };
    const auto plain = [](const std::string& text) {
        return [text](int maxCells, int maxLines) { return fitLines(text, maxCells, maxLines); };
    };
    if (hud.pausePage == 0) {
        for (int k = 0; k < 4; ++k)
            entry(k, s.box(16, 56 + 34 * k, 344, 86 + 34 * k), 12, 10, plain(MainRows[k]));
        return layout;
    }
    for (int i = 0; i < 10; ++i) {
        const int c = i / 5, r = i % 5;
        entry(FirstSlotCell + i, s.box(16 + 168 * c, 50 + 34 * r, 172 + 168 * c, 80 + 34 * r), 8, 11,
              [&hud, i](int maxCells, int maxLines) { return slotCellLines(hud, i, maxCells, maxLines); });
    }
    entry(BackItem, s.box(16, 230, 344, 260), 12, 10, plain("Back"));
    return layout;
}

PanelLayout pausePanelLayout(const PlayHud& hud, int width, int height)
{
    const Box panel = pausePanelBox(width, height);
    PanelLayout layout = pausePanelContents(hud, panel.width, panel.height);
    layout.panel = panel;
    return layout;
}

} // namespace vesmira::hud
