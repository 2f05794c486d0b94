#include <gtest/gtest.h>

#include "win32/types.h"

// The seam's sizes follow 64-bit Windows: the engine stores handles and
// pointers in LONG_PTR/LPARAM and writes DWORDs to files.
TEST(SeamTypes, SizesFollowSixtyFourBitWindows) {
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(BOOL), 4u);
    EXPECT_EQ(sizeof(HRESULT), 4u);
    EXPECT_EQ(sizeof(WPARAM), sizeof(void*));
    EXPECT_EQ(sizeof(LPARAM), sizeof(void*));
    EXPECT_EQ(sizeof(LONG_PTR), sizeof(void*));
    EXPECT_EQ(sizeof(HWND), sizeof(void*));
    EXPECT_EQ(sizeof(RECT), 16u);
    EXPECT_EQ(sizeof(GUID), 16u);
}

TEST(SeamTypes, WordMacrosKeepSignedCoordinates) {
    LPARAM lp = MAKELPARAM(0xFFFB, 0xFFF6);
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), -10);
    EXPECT_EQ(LOWORD(0x12345678), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678), 0x1234);
}
