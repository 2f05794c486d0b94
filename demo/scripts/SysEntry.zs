; The demo game's entry script. New layers show no surface slot, so the
; start-up binds them first: the two background pages (layers 0 and 1) to
; slots 0 and 1, the pair of layers of character slot 0 (layers 3 and 4) to
; the slots of the same numbers, its cross-fade layer (1024) to the work
; slots 53 and 54, the title card's layer 30 to slot 30, and the rule of the
; scene transitions (layer 1023) to slot 2. Then the title card.
    layerprop 0, 4, 0                     ; 4: the layer's surface slot
    layerprop 1, 4, 1
    layerprop 3, 4, 3
    layerprop 4, 4, 4
    layerprop 1024, 4, 53
    layerprop 30, 4, 30
    layerprop 1023, 5, 2                  ; 5: the layer's rule slot
    eval sys[20] = sys[20] + 1            ; starts so far, kept in SysFlag.dat
    move "Title"
