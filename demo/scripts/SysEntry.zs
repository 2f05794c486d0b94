; The demo game's entry script. New layers show no surface slot, so the
; start-up binds them first: the two background pages (layers 0 and 1) to
; slots 0 and 1, the pair of layers of character slot 0 (layers 3 and 4) to
; the slots of the same numbers, its cross-fade layer (1024) to the work
; slots 53 and 54, the title card's layer 30 to slot 33 (slot 30 holds the
; weather's sheet while it rains), and the rule of the
; scene transitions (layer 1023) to slot 2, the title card's moon (layer 31)
; and the bird of the morning sky (layer 40) to the slots of their numbers.
; The characters, the moon and the bird draw with their pictures' own alpha.
; Priorities (the higher, the further back): the backgrounds 3000, the bird
; 2900, the character 2500, behind the message window (2000 to 2050); the
; title card in front of all, its moon in front of it.
; The game opens with its movie (a click skips it).
    movie "opening.mkv", 1
    layerprop 0, 4, 0                     ; 4: the layer's surface slot
    layerprop 1, 4, 1
    layerprop 3, 4, 3
    layerprop 4, 4, 4
    layerprop 1024, 4, 53
    layerprop 30, 4, 33
    layerprop 1023, 5, 2                  ; 5: the layer's rule slot
    layerprop 3, 3, 0x20                  ; 3: draw flags; 0x20 the picture's alpha
    layerprop 4, 3, 0x20
    layerpriority 0, 3000
    layerpriority 1, 3000
    layerpriority 3, 2500
    layerpriority 4, 2500
    layerpriority 1024, 2500
    layerpriority 30, 100
    layerprop 31, 4, 31
    layerprop 31, 3, 0x20
    layerpriority 31, 90
    layerprop 40, 4, 40
    layerprop 40, 3, 0x20
    layerpriority 40, 2900
    eval sys[20] = sys[20] + 1            ; starts so far, kept in SysFlag.dat
    move "SysTitle"
