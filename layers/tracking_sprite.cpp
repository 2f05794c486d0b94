// The tracking root with its dirty-cell grid, and the buffer sprite that
// renders the tree into a 32-bit buffer.
#include "layers/tracking_sprite.h"

#include <algorithm>

#include "graphics/d3d9_device.h"
#include "graphics/surface.h"
#include "win32/gdi.h"
#include "win32/window.h"

namespace {

// Exact for powers of two, so 32 gives 5. The argument must not exceed 2 to the 31st, which the
// rounding of the cell sizes below guarantees for a tracking sprite.
int Log2(uint32_t powerOfTwo) {
    int n = 0;
    while ((1u << n) < powerOfTwo) ++n;
    return n;
}

// 1 stays 1, 32 stays 32, 33 becomes 64.
int32_t RoundUpToPowerOfTwo(int32_t v) {
    // Doubling stops at 2 to the 30th, the largest power of two an int32_t holds; a larger request
    // gets that value.
    int32_t p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- the grid

CGsTrackingGrid::CGsTrackingGrid(CGsTrackingSprite* owner, int width, int height, int cellWidth, int cellHeight)
    : m_width(width), m_height(height), m_owner(owner) {
    // Shift and mask replace divisions by the cell size: x >> m_xShift is the column, and adding
    // the mask first rounds up. This works for powers of two alone.
    m_xShift = Log2(static_cast<uint32_t>(cellWidth));
    m_xMask = static_cast<uint32_t>(cellWidth) - 1;
    m_yShift = Log2(static_cast<uint32_t>(cellHeight));
    m_yMask = static_cast<uint32_t>(cellHeight) - 1;
    // A partly covered last cell counts: with 32-pixel cells a width of 1280 gives 40 columns and
    // 1281 gives 41.
    m_columns = static_cast<int32_t>((int64_t(width) + m_xMask) >> m_xShift);
    m_rows = static_cast<int32_t>((int64_t(height) + m_yMask) >> m_yShift);
    m_cellCount = m_columns * m_rows;
    m_cells.assign(static_cast<size_t>(m_cellCount), 1);
}

// Coordinates are relative to the area's top left corner. A null rectangle, or one that is empty
// after clipping, marks nothing.
void CGsTrackingGrid::AddRect(const RECT* rect) {
    if (!rect) return;
    // Only the part inside the tracked area has cells.
    int64_t left = std::max<int64_t>(rect->left, 0), top = std::max<int64_t>(rect->top, 0);
    int64_t right = std::min<int64_t>(rect->right, m_width), bottom = std::min<int64_t>(rect->bottom, m_height);
    if (left >= right || top >= bottom) return;
    // The start rounds down and the end up: left 30 and right 33 with 32-pixel cells give columns
    // 0 up to 2, so both touched cells are marked.
    int64_t c0 = left >> m_xShift, c1 = (right + m_xMask) >> m_xShift;
    int64_t r0 = top >> m_yShift, r1 = (bottom + m_yMask) >> m_yShift;
    for (int64_t r = r0; r < r1; ++r) std::fill_n(m_cells.begin() + r * m_columns + c0, c1 - c0, uint8_t{1});
}

void CGsTrackingGrid::MarkAll() { std::fill(m_cells.begin(), m_cells.end(), uint8_t{1}); }

bool CGsTrackingGrid::AllDirty() const {
    return std::find(m_cells.begin(), m_cells.end(), uint8_t{0}) == m_cells.end();
}

// Counts dirty cells from the given column on, stopping at a clean cell, the end of the row or
// maxWidth.
int CGsTrackingGrid::RunAt(int row, int column, int maxWidth) const {
    const uint8_t* cells = &m_cells[size_t(row) * m_columns];
    int limit = std::min(m_columns - column, maxWidth);
    int n = 0;
    while (n < limit && cells[column + n]) ++n;
    return n;
}

void CGsTrackingGrid::ForEachDirtyRect(int widthLimit, int heightLimit, const GsRedrawTarget& record) {
    // Limits round up to whole cells and are at least one, so a limit of 0 still makes progress.
    int maxW = std::max<int>(1, static_cast<int>((int64_t(widthLimit) + m_xMask) >> m_xShift));
    int maxH = std::max<int>(1, static_cast<int>((int64_t(heightLimit) + m_yMask) >> m_yShift));
    for (int i = 0; i < m_rows; ++i) {
        uint8_t* row = &m_cells[size_t(i) * m_columns];
        // A clean cell at an odd column between two dirty ones is drawn too,
        // so that the row merges into longer runs.
        if (m_columns >= 3)
            for (int k = 1; k <= m_columns - 2; k += 2)
                if (row[k - 1] && row[k + 1]) row[k] = 1;

        for (int o = 0; o < m_columns;) {
            if (!row[o]) {
                ++o;
                continue;
            }
            int n = RunAt(i, o, maxW);
            // Cells are cleaned as soon as they are taken, so the scan of later rows skips those
            // already joined to a block.
            std::fill_n(row + o, n, uint8_t{0});
            // Following rows with the same run join the block.
            int h = 1;
            int hLimit = std::min(maxH, m_rows - i);
            while (h < hLimit) {
                uint8_t* next = &m_cells[size_t(i + h) * m_columns];
                // The row below joins when its run starts at this very column and is equally long.
                // A dirty cell to the left means a run that began earlier; it is left whole for
                // its own row's turn. With 32-pixel cells, columns 2 to 4 dirty in rows 0 and 1
                // give one rectangle from (64, 0) to (160, 64).
                if (o > 0 && next[o - 1]) break;
                if (RunAt(i + h, o, maxW) != n) break;
                std::fill_n(next + o, n, uint8_t{0});
                ++h;
            }
            // The last column and row may reach past the area, so the ends are cut to its size.
            RECT r{static_cast<LONG>(int64_t(o) << m_xShift), static_cast<LONG>(int64_t(i) << m_yShift),
                   static_cast<LONG>(std::min<int64_t>(int64_t(o + n) << m_xShift, m_width)),
                   static_cast<LONG>(std::min<int64_t>(int64_t(i + h) << m_yShift, m_height))};
            m_owner->DrawRect(&r, record);
            o += n;
        }
    }
}

// ------------------------------------------------------- the tracking root

CGsTrackingSprite::CGsTrackingSprite(CGsSprite* parent) : CGsSprite(parent) {}

// The grid belongs to the sprite.
CGsTrackingSprite::~CGsTrackingSprite() { delete m_grid; }

int CGsTrackingSprite::SetRect(const RECT* rect) {
    CGsSprite::SetRect(rect);
    // The grid is rebuilt after the base class has stored the rectangle, because its size comes
    // from m_rect. A mere move keeps the grid and marks it all.
    if (m_tracking) RebuildGrid(0);
    return 1;
}

int CGsTrackingSprite::SetCellSize(int width, int height) {
    if (width < 1 || height < 1) return 0;
    m_cellWidth = RoundUpToPowerOfTwo(width);
    m_cellHeight = RoundUpToPowerOfTwo(height);
    // Forced, since the area has kept its size and an unforced call would keep the grid with the
    // old cells.
    if (m_tracking) RebuildGrid(1);
    return 1;
}

int CGsTrackingSprite::BeginRedraw(const GsRedrawTarget&) { return 1; }
void CGsTrackingSprite::EndRedraw(const GsRedrawTarget&) {}

void CGsTrackingSprite::EnableTracking() {
    // A second call must not rebuild the grid; until the first one Redraw works without a grid.
    if (m_tracking) return;
    m_tracking = 1;
    RebuildGrid(1);
}

void CGsTrackingSprite::RebuildGrid(int force) {
    int64_t width = int64_t(m_rect.right) - m_rect.left, height = int64_t(m_rect.bottom) - m_rect.top;
    if (!force && m_grid && m_grid->Width() == width && m_grid->Height() == height) {
        m_grid->MarkAll();
        return;
    }
    delete m_grid;
    // Cleared first, so an empty rectangle leaves no grid rather than a dangling pointer.
    m_grid = nullptr;
    if (width > 0 && height > 0)
        m_grid =
            new CGsTrackingGrid(this, static_cast<int>(width), static_cast<int>(height), m_cellWidth, m_cellHeight);
}

int CGsTrackingSprite::Redraw(int width, int height, const GsRedrawTarget& record, int full) {
    if (full) {
        // Nothing is collected, so the children are sorted here: a changed
        // priority shows in this very frame.
        SortChildren(0);
        if (m_grid) m_grid->MarkAll();
    } else if (!CollectChanges(m_grid, &m_rect, 1, 0, 0)) {
        // An unchanged tree counts as success, and neither BeginRedraw nor EndRedraw is called.
        return 1;
    }
    // A refusal leaves the marked cells dirty, so the next redraw still covers them.
    if (!BeginRedraw(record)) return 0;
    if (m_grid) {
        m_grid->ForEachDirtyRect(width, height, record);
    } else {
        int64_t rw = int64_t(m_rect.right) - m_rect.left, rh = int64_t(m_rect.bottom) - m_rect.top;
        // Without a grid the whole area is drawn in tiles of whole cells: a width limit of 100
        // with 32-pixel cells gives tiles 128 wide. The tiles at the right and bottom edges are
        // cut to the area.
        int64_t bw = int64_t(m_cellWidth) * std::max<int64_t>(1, (int64_t(width) + m_cellWidth - 1) / m_cellWidth);
        int64_t bh = int64_t(m_cellHeight) * std::max<int64_t>(1, (int64_t(height) + m_cellHeight - 1) / m_cellHeight);
        for (int64_t y = 0; y < rh; y += bh) {
            for (int64_t x = 0; x < rw; x += bw) {
                RECT r{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(std::min(x + bw, rw)),
                       static_cast<LONG>(std::min(y + bh, rh))};
                DrawRect(&r, record);
            }
        }
    }
    EndRedraw(record);
    return 1;
}

// ------------------------------------------------------- the buffer sprite

CGsBufferSprite::CGsBufferSprite() : CGsTrackingSprite(nullptr) { EnableTracking(); }

CGsBufferSprite::~CGsBufferSprite() = default;

CGsSprite* CGsBufferSprite::SetParent(CGsSprite*) { return nullptr; }

int CGsBufferSprite::Draw(CGsSurface* target, const RECT* rect) {
    if (m_clearBackground) target->FillRect(rect, m_background);
    return 1;
}

void CGsBufferSprite::DrawRect(const RECT* rect, const GsRedrawTarget& record) {
    if (!m_buffer || !rect) return;
    ++m_rectsDrawn;
    // Band by band: what each band's drawing reads and writes stays in the
    // cache until the band is copied on.
    const bool bandedTarget = record.target && (!record.param || record.param->flags == 0);
    // Fetched just while a frame copy is open, so captures and partial redraws do not touch the
    // presenter here.
    CGsD3D9Device* device = m_frameCopy ? CGsD3D9Device::GetInstance() : nullptr;
    // With 64 rows a rectangle 200 high takes four bands, the last one 8 rows high.
    for (int64_t top = rect->top; top < rect->bottom; top += m_bandRows) {
        const RECT band{rect->left, static_cast<LONG>(top), rect->right,
                        static_cast<LONG>(std::min<int64_t>(top + m_bandRows, rect->bottom))};
        RenderTo(&band, m_buffer, this, band.left, band.top);
        if (device) device->CopyFrameBand(band);
        // Band copies are limited to blits with no flags; with flags set, the whole rectangle is
        // copied in one call after the loop.
        if (bandedTarget) record.target->Blt(&band, m_buffer, &band, record.param);
    }
    // Noted for every redraw, not just for presents, because a capture also changes the buffer the
    // presenter will be given.
    NoteChanged(*rect);
    if (record.target) {
        if (!bandedTarget) record.target->Blt(rect, m_buffer, rect, record.param);
    } else if (record.targetDC) {
        // Reached without a target surface. PresentFrame sets neither a surface nor a target
        // device context, so its redraws copy nothing here.
        BitBlt(record.targetDC, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
               record.sourceDC, rect->left, rect->top, SRCCOPY);
    }
}

int CGsBufferSprite::BeginRedraw(const GsRedrawTarget&) {
    // Redraw calls this after the changes are marked and before any cell is cleaned, so AllDirty
    // tells whether this redraw covers the whole buffer.
    if (m_clearBackground && (!m_grid || m_grid->AllDirty())) m_unmarked = false;
    // If the presenter declines the copy, m_frameCopy stays false and PresentFrame passes the
    // buffer on by DrawSurface instead.
    if (m_presenting && !m_frameCopy && (!m_grid || m_grid->AllDirty()))
        m_frameCopy = CGsD3D9Device::GetInstance()->BeginFrameCopy(m_buffer) != 0;
    return 1;
}

int CGsBufferSprite::Attach(HWND window, CGsSurface* buffer, int width, int height) {
    if (!buffer) return 0;
    m_window = window;
    RECT r{0, 0, width, height};
    SetRect(&r);
    m_buffer = buffer;
    // Nothing of the new buffer has been presented, so the first present must take all of it.
    m_changedWhole = true;
    if (!m_buffer->Create(width, height, 32)) return 0;
    m_param = GsBlitParam{};
    SetSize(width, height);
    return 1;
}

CGsSurface* CGsBufferSprite::GetBufferSurface() { return m_buffer; }

int CGsBufferSprite::SetCursorPos(int x, int y) {
    if (!m_window) return 0;
    POINT p{x, y};
    // The system call expects screen coordinates. The global scope mark below is needed because
    // this method has the same name.
    ClientToScreen(m_window, &p);
    ::SetCursorPos(p.x, p.y);
    return 1;
}

int CGsBufferSprite::PresentFrame(int full) {
    if (!m_buffer) return 0;
    GsRedrawTarget record;
    record.sourceDC = m_buffer->GetDC();
    // Set around the redraw alone, so that a redraw made for a capture never opens the frame copy.
    m_presenting = true;
    // The limits are the buffer's own size, so a fully dirty grid becomes a single rectangle.
    Redraw(m_buffer->GetWidth(), m_buffer->GetHeight(), record, full);
    m_presenting = false;
    CGsD3D9Device* device = CGsD3D9Device::GetInstance();
    // Three ways to present: an open copy already holds the bands and is just closed, a wholly
    // changed buffer is passed entire, and otherwise the noted rectangles go along. With no change
    // that list is empty.
    if (m_frameCopy) {
        m_frameCopy = false;
        device->EndFrameCopy();
    } else if (m_changedWhole) {
        device->DrawSurface(m_buffer);
    } else {
        device->DrawSurface(m_buffer, m_changed.data(), static_cast<int>(m_changed.size()));
    }
    // The notes are dropped after the presenter has had them; from here they collect for the next
    // present.
    m_changed.clear();
    m_changedWhole = false;
    return 1;
}

int CGsBufferSprite::PresentKeptFrame() {
    if (!m_buffer) return 0;
    // Nothing changed in the buffer since its last present: the presenter
    // shows the frame it holds again (or the whole buffer where it lost it).
    CGsD3D9Device::GetInstance()->DrawSurface(m_buffer, nullptr, 0);
    return 1;
}

void CGsBufferSprite::NoteChanged(const RECT& rect) {
    constexpr size_t kMostRects = 64;
    // The whole buffer is due anyway, so single rectangles add nothing.
    if (m_changedWhole) return;
    if (m_changed.size() < kMostRects) {
        m_changed.push_back(rect);
        return;
    }
    // The 65th rectangle folds the list into one box around them all, which may cover unchanged
    // pixels but keeps the list short. Later rectangles are added behind that box until the list
    // is full again.
    RECT all = rect;
    for (const RECT& r : m_changed) {
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
    }
    m_changed.erase(m_changed.begin() + 1, m_changed.end());
    m_changed.front() = all;
}
