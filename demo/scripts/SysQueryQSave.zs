; The confirmation of the quick save: "はい" writes the quick save,
; "いいえ" or a cancel goes back without it.
; The page (as every yes/no query's): the panel and its two chips are cut
; from a clean copy of SYSQUERY in slot 70 (the picture itself stays
; unwritten in slot 72; no other page uses either), the texts written onto
; the copy here, so no earlier query's texts show through; the panel
; shows on layer 1440 and the chips from layer 1441 (the save, load and
; settings pages below keep to layers under 1440), in front of the frozen
; scene, the window and the menu. The arrow keys
; step between the chips; the chips are deleted after the answer.
    setstate 0, 17
    slotload 72, "SYSQUERY", 0
    slotcreate 70, 560, 312
    slotblit 70, 0, 0, 560, 312, 72, 0, 0, 0   ; to x, y, w, h from 72 at x, y
    slottext 70, 64, 48, 28, 0xFFFFFFFF, "クイックセーブしますか？"
    slottext 70, 64, 214, 28, 0xFFFFFFFF, "はい"
    slottext 70, 64, 270, 28, 0xFFFFF0C0, "はい"
    slottext 70, 246, 214, 28, 0xFFFFFFFF, "いいえ"
    slottext 70, 246, 270, 28, 0xFFFFF0C0, "いいえ"
    layerprop 1440, 4, 70                 ; 4: the layer's surface slot
    layerrect 1440, 0, 0, 0, 560, 200     ; the panel, at (360, 200)
    layerrect 1440, 1, 0, 0, 560, 200
    layerpos 1440, 360, 200
    layerprop 1440, 3, 0x20               ; 3: draw flags; the picture's alpha
    layerpriority 1440, 8                 ; in front of the screens below (20 and on) and the menu (10)
    layerprop 1440, 1, 1                  ; 1: shown
    chipscreen 1441, 70                   ; chip layers from 1441, plates from slot 70
    chippropall 0, 11, 6                  ; 11: priority, in front of the panel
    chip 0, 1, "yes"
    chiprects 0, 400, 320, 200, 56, 0, 200, 0, 256
    chip 1, 1, "no"
    chiprects 1, 680, 320, 200, 56, 200, 200, 200, 256
    chippropall 0, 3, 0x20
    chipneighbours 0, 1, 1, 1, 1          ; up, down, left, right
    chipneighbours 1, 0, 0, 0, 0
    chiphoversound -1, 31, "SSE004"       ; every chip: the system's effect channel
    chipcancellabel "no"
    chipshow 0, 1, 150
    chipselect 1, 0                       ; a pick or a cancel deletes the chips

yes:
    chipend
    layerprop 1440, 1, 0
    sysset 65, 0, 0, 0, 0                 ; the exit save the same as the quick save (605) to come
    pushwait 605

no:
    chipend
    layerprop 1440, 1, 0
    pushwait 606
