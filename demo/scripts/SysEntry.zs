; The demo game's entry script: counts the starts of the game and goes to
; the title.
    eval sys[20] = sys[20] + 1            ; starts so far, kept in SysFlag.dat
    move "Title"
