// The save list: one page of save slots drawn onto the save-list sheet of
// surface slot 47 (number, caption, date, thumbnail and frame of each save,
// in the normal half and again in the highlighted half 500 rows below), and
// the slot markers the page script reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSsScript;
class CGsSurface;
class CGsGlyphFont;

// What the list shows of one slot: the description area's words (year,
// month, day, day of week, hour, minute, milliseconds, script version ...),
// the caption as stored, the thumbnail's bytes (empty: none).
struct SsSaveListSlot {
    int32_t words[32] = {};
    std::string caption;
    std::vector<uint8_t> thumbnail;
};

// Reads the descriptive part of a slot's file: 1; 0 when there is none (the
// slot is empty); -1 when a file is there that cannot be read (cut, damaged,
// another signature): the slot shows as damaged, with no save to load.
using SsSaveListReader = std::function<int(int slot, SsSaveListSlot* out)>;

// The sheet's layout.
namespace sslist {
constexpr int kSheetSlot = 47;
constexpr int kPageWidth = 932;
constexpr int kPageHeight = 1000;
constexpr int kHighlight = 500;  // the highlighted half, this far below
constexpr int kColumnWidth = 466;
constexpr int kRowHeight = 100;
constexpr int kDigitSize = 15;  // digit d at x 15d, y 1000 (highlighted 1015)
constexpr int kDigitY = 1000;
constexpr int kLabelWidth = 30;  // label cells 30 x 20 at y 1030 (highlighted 1050)
constexpr int kLabelHeight = 20;
constexpr int kLabelY = 1030;
constexpr int kFrameWidth = 146;  // the thumbnail frame, 146 x 82
constexpr int kFrameHeight = 82;
constexpr int kFrameX = 1112;  // normal at (1112, 1000), highlighted at (1258, 1000)
constexpr int kFrameHighlightX = 1258;
constexpr int kSpecialPage = 10;  // the page of the quick, return and exit saves
constexpr int kCaptionBytes = 64;
constexpr int kCaptionLineBytes = 30;
// The caption shown for a damaged slot.
constexpr const char* kDamagedCaption = "読み込めないデータ（破損）";
}  // namespace sslist

// The label cell's x of a special slot (100, 101, 102), -1 for others.
int SsSaveListLabelX(int slot);

// The caption's first bytes up to `limit`, never splitting a double-byte
// character; a lead byte before the terminator ends the text.
std::string SsCutCaption(const std::string& caption, int limit);

// Draws page `page` onto the sheet and sets per-save integers 20 + i to the
// markers (0 empty or not compatible, 1 a save, 2 the newest). The text is
// drawn in `font` (none: no text).
void SsDrawSaveListPage(CSsScript* host, CGsSurface* sheet, int page, CGsGlyphFont* font, const SsSaveListReader& read);

// The slot file's descriptive part (CSsConfigManager::LoadLocalDataInfo).
int SsReadSaveListSlot(int slot, SsSaveListSlot* out);
