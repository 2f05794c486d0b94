// Stand-in for the chip manager CSsChipManager of a context until the chips
// are built: a context owns one and clears it on reset.
#pragma once

class CSsChipManager {
public:
    virtual ~CSsChipManager() = default;
    void DeleteAllChips() {}
};
