// Stand-in for the message history CSsMessageHistory until the history and
// the backlog view are built: it keeps nothing, so there is no page to show.
#pragma once

class CSsMessageHistory {
public:
    virtual ~CSsMessageHistory() = default;
    int GetPageCount() const { return 0; }
};
