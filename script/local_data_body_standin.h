// Stand-in for the save body CSsLocalDataBody until the game-state save is
// built: the host owns three empty bodies.
#pragma once

class CSsLocalDataBody {
public:
    virtual ~CSsLocalDataBody() = default;
    void Clear() {}
};
