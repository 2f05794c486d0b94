// Stand-in for the chip manager CSsChipManager of a context until the chips
// are built: a context owns one and clears it on reset.
#pragma once

#include <string>

class CSsChipManager {
public:
    virtual ~CSsChipManager() = default;
    void DeleteAllChips() {}
    // No chips exist yet: nothing is selected, cancelling gives no label.
    int SelectChip(int, std::string*) { return 0; }
    int Cancel(std::string*) { return 0; }
    int flags = 0;       // bit 2 save slot 103 on a selection, bit 3 cancel by confirm
    int cancelMode = 0;  // 1 cancelling gives the cancel label
};
