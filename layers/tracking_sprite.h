// The roots of the sprite tree that redraw only what changed.
//
// CGsTrackingSprite keeps a grid of power-of-two cells over its area; each
// frame the tree's changes (CGsSprite::CollectChanges) mark cells, the marked
// cells are merged into as few rectangles as it can, and each rectangle is
// drawn (DrawRect). CGsBufferSprite is the concrete root: it renders the tree
// into a 32-bit buffer surface and copies each redrawn rectangle into a
// caller's surface or device context, or hands the buffer to the presenter
// with the rectangles redrawn since the last present. A large rectangle is
// drawn in bands of 64 rows, each composed (and, in a frame that
// redraws the whole buffer, copied into the presenter) while it sits in the
// cache.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/blit_param.h"
#include "layers/sprite.h"

class CGsTrackingSprite;

// Where a redraw's result goes.
struct GsRedrawTarget {
    CGsSurface* target = nullptr;        // copy each rectangle into this surface, or
    const GsBlitParam* param = nullptr;  //   with these parameters
    HDC targetDC = nullptr;              // into this device context
    HDC sourceDC = nullptr;              // the buffer's
};

class CGsTrackingGrid : public IGsDirtyCollector {
public:
    // cellWidth and cellHeight are powers of two; all cells start dirty.
    CGsTrackingGrid(CGsTrackingSprite* owner, int width, int height, int cellWidth, int cellHeight);
    /* 0 */ ~CGsTrackingGrid() override = default;
    // Marks every cell the rectangle touches (the part inside the area).
    /* 1 */ void AddRect(const RECT* rect) override;

    void MarkAll();
    bool AllDirty() const;
    // Hands every dirty area to the owner's DrawRect as rectangles at most
    // the limits' cells wide and high, cleaning the cells.
    void ForEachDirtyRect(int widthLimit, int heightLimit, const GsRedrawTarget& record);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsDirty(int column, int row) const { return m_cells[size_t(row) * m_columns + column] != 0; }

private:
    int RunAt(int row, int column, int maxWidth) const;

    int32_t m_columns, m_rows;
    int32_t m_width, m_height;
    int32_t m_cellCount;
    int32_t m_xShift;
    uint32_t m_xMask;
    int32_t m_yShift;
    uint32_t m_yMask;
    std::vector<uint8_t> m_cells;  // row-major; 1 = dirty
    CGsTrackingSprite* m_owner;
};

class CGsTrackingSprite : public CGsSprite {
public:
    explicit CGsTrackingSprite(CGsSprite* parent = nullptr);
    /* 0 */ ~CGsTrackingSprite() override;
    /* 6 */ int SetRect(const RECT* rect) override;
    // Rounds each size up to a power of two; sizes below 1 are refused (0).
    /* 15 */ virtual int SetCellSize(int width, int height);
    /* 16 */ virtual void DrawRect(const RECT* rect, const GsRedrawTarget& record) = 0;
    /* 17 */ virtual int BeginRedraw(const GsRedrawTarget& record);
    /* 18 */ virtual void EndRedraw(const GsRedrawTarget& record);

    // Draws what changed (everything when `full`) in rectangles at most
    // width x height pixels (rounded to cells). 0 when BeginRedraw refused.
    int Redraw(int width, int height, const GsRedrawTarget& record, int full);
    void EnableTracking();

    CGsTrackingGrid* Grid() const { return m_grid; }
    int CellWidth() const { return m_cellWidth; }

protected:
    // Keeps a grid of the rectangle's size (all cells dirty) unless forced;
    // else builds one anew (none for an empty rectangle).
    void RebuildGrid(int force);

    int32_t m_tracking = 0;
    int32_t m_cellWidth = 32;
    int32_t m_cellHeight = 32;
    CGsTrackingGrid* m_grid = nullptr;
};

class CGsBufferSprite : public CGsTrackingSprite {
public:
    CGsBufferSprite();
    /* 0 */ ~CGsBufferSprite() override;  // the buffer is not deleted
                                          // A buffer sprite stays a root: -> null, nothing changes.
    /* 8 */ CGsSprite* SetParent(CGsSprite* parent) override;
    // Fills the area with the background colour (when clearing is on).
    /* 13 */ int Draw(CGsSurface* target, const RECT* rect) override;
    /* 16 */ void DrawRect(const RECT* rect, const GsRedrawTarget& record) override;
    // A frame about to redraw the whole buffer opens the presenter's copy of
    // it, which each band then reaches as it is drawn.
    /* 17 */ int BeginRedraw(const GsRedrawTarget& record) override;
    // Takes the buffer (not owned), makes it width x height x 32 bits and
    // makes the sprite that size; 0 without a buffer or when it cannot be made.
    /* 19 */ virtual int Attach(HWND window, CGsSurface* buffer, int width, int height);
    /* 20 */ virtual CGsSurface* GetBufferSurface();
    // Moves the system cursor to a point of the window's client area.
    /* 21 */ virtual int SetCursorPos(int x, int y);

    // Redraws into the buffer and hands it to the presenter with the
    // rectangles redrawn since the last present (captures' too).
    int PresentFrame(int full);
    // Hands the buffer to the presenter as it stands, without a redraw (the
    // last finished frame, where the layers are half built).
    int PresentKeptFrame();

    void SetBackground(uint32_t colour) { m_background = colour; }
    // Turning the fill off lets the buffer keep what moved layers leave
    // behind: it holds what no redraw of the changes alone gives again.
    void SetClearBackground(int flag) {
        m_clearBackground = flag ? 1 : 0;
        if (!flag) m_unmarked = true;
    }
    int GetClearBackground() const { return m_clearBackground; }
    // Layers moved without marking their cells (a late frame's tracks do),
    // or the fill was off: until the buffer is next redrawn whole with the
    // fill on, it may differ from a whole redraw, and only one gives the
    // screen's picture.
    void NoteUnmarkedChanges() { m_unmarked = true; }
    bool HasUnmarkedChanges() const { return m_unmarked; }
    // A late frame: its tracks moved layers without marking them, so a
    // redraw of the marked cells alone would show them moved in some cells
    // and not in others. TakeLateFrame tells whether one came since it was
    // last asked (and forgets it).
    void NoteLateFrame() {
        m_unmarked = true;
        m_late = true;
    }
    bool TakeLateFrame() {
        const bool late = m_late;
        m_late = false;
        return late;
    }
    // The parameters a redraw copies into a caller's surface with.
    const GsBlitParam& GetRedrawParam() const { return m_param; }
    // How many rectangles have been drawn into the buffer so far.
    int64_t RectsDrawn() const { return m_rectsDrawn; }
    // The rows of the bands a rectangle is drawn in (at least 1).
    void SetBandRows(int rows) { m_bandRows = rows < 1 ? 1 : rows; }

protected:
    HWND m_window = nullptr;
    uint32_t m_background = 0;
    int32_t m_clearBackground = 1;
    GsBlitParam m_param{};
    CGsSurface* m_buffer = nullptr;
    int64_t m_rectsDrawn = 0;

private:
    void NoteChanged(const RECT& rect);

    // Drawn into the buffer since the last present; merged into one
    // rectangle around them all when there are many.
    std::vector<RECT> m_changed;
    bool m_changedWhole = true;
    // 64 rows of the 1280-pixel screen are 320 KiB: the band and the
    // pictures' rows drawn into it stay in the core's cache until the band
    // is copied on (fewer rows walk the tree more often for little gain).
    int32_t m_bandRows = 64;
    bool m_presenting = false;  // within PresentFrame's redraw
    bool m_frameCopy = false;   // the presenter's copy of the whole frame is open
    bool m_unmarked = false;    // see HasUnmarkedChanges
    bool m_late = false;        // see TakeLateFrame
};
