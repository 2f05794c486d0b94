// CGsDirtyGrid: a grid of power-of-two cells over a pixel area that marks
// where drawing happened and hands the marked cells back merged into
// rectangles (runs of a row, equal runs of following rows stacked), clearing
// them as it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

class CGsDirtyGrid {
public:
    using Callback = void (*)(const RECT* rect, void* user);

    CGsDirtyGrid() = default;
    CGsDirtyGrid(const CGsDirtyGrid&) = delete;
    CGsDirtyGrid& operator=(const CGsDirtyGrid&) = delete;

    /* 0 */ virtual int AddRef();   // 0
    /* 1 */ virtual int Release();  // deletes the object, 0
                                    // Cells rounded up to powers of two; every cell dirty. Nothing happens
                                    // when cells exist for the same width and height. 1.
    /* 2 */ virtual int Setup(int width, int height, int cellWidth, int cellHeight);
    // The power of two at or above size: shift = log2, mask = size - 1
    // (size 1 and below: 0 and 0).
    /* 3 */ virtual void CellShift(int size, int* shift, uint32_t* mask);
    // Marks the cells the rectangle touches (cut to the grid).
    /* 4 */ virtual void MarkRect(const RECT* rect);
    /* 5 */ virtual void MarkAll();
    // Dirty cells from the column on, at most min(columns - column, limit).
    /* 6 */ virtual int RunLength(int row, int column, int limit);
    // Each marked area once, as rectangles at most widthLimit by heightLimit
    // pixels (in whole cells), to callback(rect, user); the cells are
    // cleared. Single clean cells at odd columns between two dirty ones are
    // handed out too, so runs merge.
    /* 7 */ virtual void ForEachDirtyRect(int widthLimit, int heightLimit, Callback callback, void* user);
    /* 8 */ virtual ~CGsDirtyGrid() = default;

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    bool IsDirty(int row, int column) const { return m_cells[static_cast<size_t>(row) * m_columns + column] != 0; }

private:
    uint8_t& Cell(int row, int column) { return m_cells[static_cast<size_t>(row) * m_columns + column]; }

    std::vector<uint8_t> m_cells;
    int m_cellCount = 0;
    int m_width = 0;
    int m_height = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_xShift = 0;
    int m_yShift = 0;
    uint32_t m_xMask = 0;
    uint32_t m_yMask = 0;
};
