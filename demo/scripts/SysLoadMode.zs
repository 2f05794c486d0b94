; The load screen over the frozen scene (the story's or the title's): the
; ten slots of the save list's sheet (SYSSAVELIST in surface slot 47, on
; which the engine draws each page's saves) as chips, their hover look the
; sheet's highlighted half; below them the page chips "1" to "10" and "Q"
; (the quick, return and exit saves). A slot with a save asks first
; (SysQueryLoad), then loads it: the story goes on where it was saved. A
; page chip draws its page, which a ring round its chip marks; "もどる" or a
; cancel (the right button, Escape) leaves the screen.
    setstate 0, 3
; A question open under the screen (a key opened the screen over it) was
; ended by it without its own script's end: its panel and plates (layers
; 1440 to 1442) are taken away, or they would stay over the story.
    layerprop 1440, 1, 0
    layerprop 1441, 1, 0
    layerprop 1442, 1, 0
; The sheet itself in slot 47, as the other screen left it (a picture
; loaded again is the same surface): no copy of it is made. Nothing this
; screen writes stays on it but the "もどる" plates, drawn again from their
; clean copy first.
    slotload 47, "SYSSAVELIST", 0
; The heading: the sheet's plate at (1404, 1000), 300 x 56, copied into
; slot 76 of its own and written there, on layer 1399.
    slotcreate 76, 300, 56
    slotblit 76, 0, 0, 300, 56, 47, 1404, 1000, 0   ; to x, y, w, h from 47 at x, y
    slottext 76, 96, 12, 28, 0xFFFFFFFF, "ロード"
    layerprop 1399, 4, 76
    layerrect 1399, 1, 0, 0, 300, 56
    layersize 1399, 300, 56
    layerpos 1399, 174, 30
    layerprop 1399, 3, 0x20
    layerpriority 1399, 40
    layerprop 1399, 1, 1
; The "もどる" plate of the sheet (normal at (650, 1000), highlighted at
; (650, 1050), 120 x 44) with its word; chip 40 below leaves the screen as
; a cancel does.
    slotblit 47, 650, 1000, 120, 94, 47, 830, 1000, 0
    slottext 47, 667, 1009, 22, 0xFFFFFFFF, "もどる"
    slottext 47, 667, 1059, 22, 0xFFFFF0C0, "もどる"
; The mark of the page shown: the sheet's ring and pointer at (780, 1000),
; 40 x 40, on layer 1397 round the page's chip, in front of the chips.
    layerprop 1397, 4, 47
    layerrect 1397, 1, 780, 1000, 820, 1040
    layersize 1397, 40, 40
    layerprop 1397, 3, 0x20
    layerpriority 1397, 39
; The cover: SYSCOVER in slot 74 on layer 1398, over the whole screen in
; front of the frozen scene and the message window (its text and the face
; would show through the list), behind the list and its heading.
    slotload 74, "SYSCOVER", 0
    layerprop 1398, 4, 74
    layerprop 1398, 7, 0                  ; 7: the layer takes the picture's size
    layerpos 1398, 0, 0
    layerprop 1398, 3, 0x20
    layerpriority 1398, 45
    layerprop 1398, 1, 1
; The page shown first: the one asked for last time.
    if sys[10] < 0 || sys[10] > 10
        eval sys[10] = 0
    endif
    eval sys[12] = 0
    savelist
    layerpos 1397, 418 + 40 * sys[10], 622
    layerprop 1397, 1, 1

; The slot chips 0-9 at (174, 100), two columns of five, 466 x 100 each;
; the page chips from 20 at (420, 624), 36 x 24, 40 apart; "もどる" (chip 40)
; at (986, 614), 120 x 44, at the row's end under the list's right edge.
    chipscreen 1400, 47                   ; chip layers from 1400, plates from slot 47
    chip 0, 1, "slot0"
    chiprects 0, 174, 100, 466, 100, 0, 0, 0, 500
    chip 1, 1, "slot1"
    chiprects 1, 174, 200, 466, 100, 0, 100, 0, 600
    chip 2, 1, "slot2"
    chiprects 2, 174, 300, 466, 100, 0, 200, 0, 700
    chip 3, 1, "slot3"
    chiprects 3, 174, 400, 466, 100, 0, 300, 0, 800
    chip 4, 1, "slot4"
    chiprects 4, 174, 500, 466, 100, 0, 400, 0, 900
    chip 5, 1, "slot5"
    chiprects 5, 640, 100, 466, 100, 466, 0, 466, 500
    chip 6, 1, "slot6"
    chiprects 6, 640, 200, 466, 100, 466, 100, 466, 600
    chip 7, 1, "slot7"
    chiprects 7, 640, 300, 466, 100, 466, 200, 466, 700
    chip 8, 1, "slot8"
    chiprects 8, 640, 400, 466, 100, 466, 300, 466, 800
    chip 9, 1, "slot9"
    chiprects 9, 640, 500, 466, 100, 466, 400, 466, 900
    chip 20, 1, "page0"
    chiprects 20, 420, 624, 36, 24, 150, 1000, 150, 1030
    chip 21, 1, "page1"
    chiprects 21, 460, 624, 36, 24, 186, 1000, 186, 1030
    chip 22, 1, "page2"
    chiprects 22, 500, 624, 36, 24, 222, 1000, 222, 1030
    chip 23, 1, "page3"
    chiprects 23, 540, 624, 36, 24, 258, 1000, 258, 1030
    chip 24, 1, "page4"
    chiprects 24, 580, 624, 36, 24, 294, 1000, 294, 1030
    chip 25, 1, "page5"
    chiprects 25, 620, 624, 36, 24, 330, 1000, 330, 1030
    chip 26, 1, "page6"
    chiprects 26, 660, 624, 36, 24, 366, 1000, 366, 1030
    chip 27, 1, "page7"
    chiprects 27, 700, 624, 36, 24, 402, 1000, 402, 1030
    chip 28, 1, "page8"
    chiprects 28, 740, 624, 36, 24, 438, 1000, 438, 1030
    chip 29, 1, "page9"
    chiprects 29, 780, 624, 36, 24, 474, 1000, 474, 1030
    chip 30, 1, "page10"
    chiprects 30, 820, 624, 36, 24, 510, 1000, 510, 1030
    chip 40, 1, "leave"
    chiprects 40, 986, 614, 120, 44, 650, 1000, 650, 1050
    chippropall 0, 11, 40                 ; 11: priority, in front of the frozen scene, behind the queries
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
; The arrow keys: up and down in a column, left and right across; down from
; a column's last slot to the page chips.
    chipneighbours 0, 22, 1, 5, 5
    chipneighbours 1, 0, 2, 6, 6
    chipneighbours 2, 1, 3, 7, 7
    chipneighbours 3, 2, 4, 8, 8
    chipneighbours 4, 3, 22, 9, 9
    chipneighbours 5, 27, 6, 0, 0
    chipneighbours 6, 5, 7, 1, 1
    chipneighbours 7, 6, 8, 2, 2
    chipneighbours 8, 7, 9, 3, 3
    chipneighbours 9, 8, 27, 4, 4
    chipneighbours 20, 4, 0, 40, 21
    chipneighbours 21, 4, 0, 20, 22
    chipneighbours 22, 4, 0, 21, 23
    chipneighbours 23, 4, 0, 22, 24
    chipneighbours 24, 4, 0, 23, 25
    chipneighbours 25, 9, 5, 24, 26
    chipneighbours 26, 9, 5, 25, 27
    chipneighbours 27, 9, 5, 26, 28
    chipneighbours 28, 9, 5, 27, 29
    chipneighbours 29, 9, 5, 28, 30
    chipneighbours 30, 9, 5, 29, 40
    chipneighbours 40, 9, 5, 30, 20
    chipcancellabel "leave"
    chipshow 0, 1, 200                    ; the plates fade in
menu:
    chipmenu

; A slot chip: its entry (0-9) in system integer 30 and the slot in 31
; (system integers, so the story's per-save values stay as they were).
slot0:
    eval sys[30] = 0
    jump "pick"
slot1:
    eval sys[30] = 1
    jump "pick"
slot2:
    eval sys[30] = 2
    jump "pick"
slot3:
    eval sys[30] = 3
    jump "pick"
slot4:
    eval sys[30] = 4
    jump "pick"
slot5:
    eval sys[30] = 5
    jump "pick"
slot6:
    eval sys[30] = 6
    jump "pick"
slot7:
    eval sys[30] = 7
    jump "pick"
slot8:
    eval sys[30] = 8
    jump "pick"
slot9:
    eval sys[30] = 9
    jump "pick"

; The slot picked: its number on the page shown (page 10: the quick, return
; and exit saves); an empty slot (marker 0) is not loaded. The load asks
; first (system integer 13 is the answer); a load that succeeds ends the
; screen and goes on in the story.
pick:
    if var[20 + sys[30]] == 0
        jump "menu"
    endif
    if sys[11] == 10
        eval sys[31] = 100 + sys[30]
    else
        eval sys[31] = sys[11] * 10 + sys[30]
    endif
    confirmload
    if sys[13] == 1
        load sys[31]
    endif
    jump "menu"

page0:
    eval sys[10] = 0
    jump "showpage"
page1:
    eval sys[10] = 1
    jump "showpage"
page2:
    eval sys[10] = 2
    jump "showpage"
page3:
    eval sys[10] = 3
    jump "showpage"
page4:
    eval sys[10] = 4
    jump "showpage"
page5:
    eval sys[10] = 5
    jump "showpage"
page6:
    eval sys[10] = 6
    jump "showpage"
page7:
    eval sys[10] = 7
    jump "showpage"
page8:
    eval sys[10] = 8
    jump "showpage"
page9:
    eval sys[10] = 9
    jump "showpage"
page10:
    eval sys[10] = 10
    jump "showpage"

; A page chip: its page drawn onto the sheet, the chips drawn again.
showpage:
    savelist
    layerpos 1397, 418 + 40 * sys[10], 622
    chippropall 0, 43, 0
    jump "menu"

leave:
    layerprop 1397, 1, 0
    layerprop 1399, 1, 0
    layerprop 1398, 1, 0
    layerprop 1455, 1, 0                  ; the screen held below, when this one was opened over another
    chipend
    pushwait 606
