/*
 * Tracks changed pixel areas as one byte per cell. Setup sizes the grid and starts it dirty,
 * MarkRect and MarkAll set cells, and ForEachDirtyRect scans from the top left, clearing cells as
 * it merges them into rectangles. Shifts and masks from CellShift turn pixels into cells, so Setup
 * must come first.
 */
#include "graphics/dirty_grid.h"

#include <algorithm>

int CGsDirtyGrid::AddRef() { return 0; }

// No count is kept: the first Release destroys the object, which must therefore come from new.
int CGsDirtyGrid::Release() {
    delete this;
    return 0;
}

void CGsDirtyGrid::CellShift(int size, int* shift, uint32_t* mask) {
    // A size of 20 gives shift 5 and mask 31; the limit of 30 keeps 1 << s within an int.
    int s = 0;
    while (s < 30 && (1 << s) < size) ++s;
    *shift = s;
    *mask = (1u << s) - 1;
}

int CGsDirtyGrid::Setup(int width, int height, int cellWidth, int cellHeight) {
    if (!m_cells.empty() && width == m_width && height == m_height) return 1;
    width = std::max(0, width);
    height = std::max(0, height);
    CellShift(cellWidth, &m_xShift, &m_xMask);
    CellShift(cellHeight, &m_yShift, &m_yMask);
    m_width = width;
    m_height = height;
    // Rounds up so that a partial last cell counts: width 100 with 32-pixel cells gives (100 + 31)
    // >> 5 = 4 columns. The 64-bit sum cannot overflow.
    m_columns = static_cast<int>((static_cast<int64_t>(width) + m_xMask) >> m_xShift);
    m_rows = static_cast<int>((static_cast<int64_t>(height) + m_yMask) >> m_yShift);
    m_cellCount = m_columns * m_rows;
    m_cells.assign(static_cast<size_t>(m_cellCount), 1);
    return 1;
}

void CGsDirtyGrid::MarkRect(const RECT* rect) {
    if (!rect || m_cells.empty()) return;
    int64_t left = std::max<int64_t>(0, rect->left), top = std::max<int64_t>(0, rect->top);
    int64_t right = std::min<int64_t>(m_width, rect->right), bottom = std::min<int64_t>(m_height, rect->bottom);
    if (left >= right || top >= bottom) return;
    // The start rounds down and the exclusive end rounds up: with 32-pixel cells, left 30 and
    // right 33 mark columns 0 and 1.
    int c0 = static_cast<int>(left >> m_xShift), c1 = static_cast<int>((right + m_xMask) >> m_xShift);
    int r0 = static_cast<int>(top >> m_yShift), r1 = static_cast<int>((bottom + m_yMask) >> m_yShift);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) Cell(r, c) = 1;
}

void CGsDirtyGrid::MarkAll() { std::fill(m_cells.begin(), m_cells.end(), 1); }

int CGsDirtyGrid::RunLength(int row, int column, int limit) {
    int n = 0, most = std::min(m_columns - column, limit);
    while (n < most && Cell(row, column + n)) ++n;
    return n;
}

void CGsDirtyGrid::ForEachDirtyRect(int widthLimit, int heightLimit, Callback callback, void* user) {
    if (m_cells.empty() || !callback) return;
    const int maxW = std::max(1, static_cast<int>((static_cast<int64_t>(widthLimit) + m_xMask) >> m_xShift));
    const int maxH = std::max(1, static_cast<int>((static_cast<int64_t>(heightLimit) + m_yMask) >> m_yShift));
    for (int i = 0; i < m_rows; ++i) {
        // 1. Single clean cells at odd columns between dirty ones.
        if (m_columns >= 3) {
            // Only odd columns are set and only even ones tested, so a filled cell never causes
            // another fill.
            for (int k = 1; k <= m_columns - 2; k += 2)
                if (Cell(i, k - 1) && Cell(i, k + 1)) Cell(i, k) = 1;
        }
        // 2. Runs, stacked over following rows with equal runs.
        for (int o = 0; o < m_columns;) {
            if (!Cell(i, o)) {
                ++o;
                continue;
            }
            const int n = RunLength(i, o, maxW);
            std::fill_n(&Cell(i, o), n, 0);
            int h = 1;
            const int most = std::min(maxH, m_rows - i);
            while (h < most) {
                const int row = i + h;
                // A dirty cell to the left means that row's run starts earlier; stacking here
                // would cut it in two.
                if (o > 0 && Cell(row, o - 1)) break;
                if (RunLength(row, o, maxW) != n) break;
                std::fill_n(&Cell(row, o), n, 0);
                ++h;
            }
            // 3.
            RECT r;
            r.left = o << m_xShift;
            r.top = i << m_yShift;
            // The last cell may reach past the area: with width 100, an end of 128 becomes 100.
            r.right = std::min((o + n) << m_xShift, m_width);
            r.bottom = std::min((i + h) << m_yShift, m_height);
            callback(&r, user);
            o += n;
        }
    }
}
