; The title: the card fades in on layer 30 with its ringed moon, a picture
; of its own on layer 31 centred at (640, 330), which grows from a quarter of
; its size to its own in two seconds while it turns slowly (a quarter step of
; the 512-step turn per frame); then a menu of two chips over it,
; "はじめから" (the story) and "おわる" (quit, after a question), with "つづきから" (the exit
; save, the place of the last play) above them when there is one, and a
; column beside them: "ロード" (the load screen), "設定" (the settings) and
; "おんがく" (the music page). Their plates are copies of TITLEMENU's in
; slot 61 (a normal and a hover plate for each, and a caption strip; slot
; 32 is the face picture's); the texts are written onto the plates here.
; The load and settings screens open over the frozen title; when they end
; the menu comes back. Hovering a chip plays "SSE004", shows its hover plate
; and fades its caption in; the arrow keys step between the chips (left and
; right between the columns); a cancel (the right button) comes back to the
; menu.
; A title line (layer 34) with the game's name glides in above the moon on
; an eased path once the card is in, and the title's music ("bgm02") starts;
; it fades out as the title fades for the story, the exit save or the
; music page. Without a story to continue, the place
; of "つづきから" shows its plate greyed (layer 35), which is no chip.
; A story that came back to the title lets its pictures go: an empty
; surface in each slot it loaded (the backgrounds, the rule, the character,
; the weather's sheet, the bird, the lamp, the board, the leaves and the
; station's plates), then the picture cache frees what nothing holds (63).
    slotcreate 0, 0, 0
    slotcreate 1, 0, 0
    slotcreate 2, 0, 0
    slotcreate 3, 0, 0
    slotcreate 4, 0, 0
    slotcreate 30, 0, 0
    slotcreate 40, 0, 0
    slotcreate 41, 0, 0
    slotcreate 42, 0, 0
    slotcreate 43, 0, 0
    slotcreate 44, 0, 0
    slotcreate 60, 0, 0
    sysset 63, 0, 0, 0, 0
; "つづきから" is offered when the exit save (slot 102) is there, the test
; of the window's Z key, which loads it too: the save list's page of the
; quick saves (page 10: slots 100, 101, 102) drawn onto a sheet of the
; title's own gives per-save integer 22, its third entry, 0 without a save
; there. System integer 21 keeps the answer for the menu.
    slotcreate 47, 1864, 1100
    eval sys[11] = 10
    eval sys[12] = 1                      ; the page of system integer 11
    savelist
    eval sys[12] = 0
    slotcreate 47, 0, 0
    eval sys[21] = 0
    if var[22] != 0
        eval sys[21] = 1
    endif
    slotload 33, "TITLE", 0               ; slot 30 is the weather's
    layerprop 30, 7, 0                    ; 7: the layer takes the picture's size
    layerpos 30, 0, 0
    slotload 31, "MOON", 0
    layerprop 31, 7, 0
    layerpos 31, 460, 150
    ; angular velocity, acceleration, -, scale, scale velocity, scale
    ; acceleration, scale bound, frames, flags (16.16 values)
    rotatetrack 31, 0x4000, 0, 0, 0x4000, 0x180, 0, 0x10000, 400, 0
    slotload 34, "TITLELINE", 0           ; the title line on layer 34, in front
    layerprop 34, 4, 34
    layerprop 34, 7, 0
    layerprop 34, 3, 0x20
    layerpriority 34, 90
    layerpos 34, -560, 60
    transition 31, 6, 1000, 0             ; fade in
    transition 30, 6, 1000, 0
    trackwait 30, 0
    layeraction 34, 43, 0, 0, 4, -560, 60, 360, 60, 1200     ; glides in, easing out
    bgm 0, "bgm02", 0, 0, 1, 110248       ; the title's music, looping from 2.5 s in

    ; Slot 61: TITLEMENU's plates for "はじめから" and "おわる" and their
    ; caption strips (rows 0-319), a third pair and strip copied from the
    ; first for "つづきから" (rows 320-447 and 448-479), and three more pairs
    ; (rows 480-863) and strips (864-959) for the column beside.
    slotload 60, "TITLEMENU", 0
    slotcreate 61, 360, 960               ; then copies into 61 (to x, y, w, h from 60 at x, y)
    slotblit 61, 0, 0, 360, 320, 60, 0, 0, 0
    slotblit 61, 0, 480, 360, 128, 60, 0, 0, 0
    slotblit 61, 0, 608, 360, 128, 60, 0, 0, 0
    slotblit 61, 0, 736, 360, 128, 60, 0, 0, 0
    slotblit 61, 0, 864, 360, 32, 60, 0, 256, 0
    slotblit 61, 0, 896, 360, 32, 60, 0, 256, 0
    slotblit 61, 0, 928, 360, 32, 60, 0, 256, 0
    if sys[21] == 1
        ; The exit save is there.
        slotblit 61, 0, 320, 360, 128, 60, 0, 0, 0
        slotblit 61, 0, 448, 360, 32, 60, 0, 256, 0
        slottext 61, 90, 336, 28, 0xFFFFFFFF, "つづきから"
        slottext 61, 90, 400, 28, 0xFFFFF0C0, "つづきから"
        slottext 61, 60, 453, 20, 0xFFE0E0F0, "つづきから遊びます"
    else
        ; No story to continue: its place shows the plate greyed, no chip
        ; (layer 35, the normal plate of slot 61's rows 320-383).
        slotblit 61, 0, 320, 360, 64, 60, 0, 0, 0
        slottext 61, 90, 336, 28, 0xFF6A7090, "つづきから"
        layerprop 35, 4, 61
        layerrect 35, 0, 0, 0, 360, 64
        layerrect 35, 1, 0, 320, 360, 384
        layerprop 35, 3, 0x20
        layerpriority 35, 50
        layerpos 35, 460, 420
    endif
    slottext 61, 126, 496, 28, 0xFFFFFFFF, "ロード"
    slottext 61, 126, 560, 28, 0xFFFFF0C0, "ロード"
    slottext 61, 144, 624, 28, 0xFFFFFFFF, "設定"
    slottext 61, 144, 688, 28, 0xFFFFF0C0, "設定"
    slottext 61, 108, 752, 28, 0xFFFFFFFF, "おんがく"
    slottext 61, 108, 816, 28, 0xFFFFF0C0, "おんがく"
    slottext 61, 33, 869, 20, 0xFFE0E0F0, "保存した物語をよみます"
    slottext 61, 87, 901, 20, 0xFFE0E0F0, "設定をかえます"
    slottext 61, 87, 933, 20, 0xFFE0E0F0, "音楽をききます"
    slottext 61, 90, 16, 28, 0xFFFFFFFF, "はじめから"
    slottext 61, 90, 80, 28, 0xFFFFF0C0, "はじめから"
    slottext 61, 126, 144, 28, 0xFFFFFFFF, "おわる"
    slottext 61, 126, 208, 28, 0xFFFFF0C0, "おわる"
    slottext 61, 73, 261, 20, 0xFFE0E0F0, "物語をはじめます"
    slottext 61, 60, 293, 20, 0xFFE0E0F0, "ゲームをおわります"

chips:
    chipscreen 200, 61                    ; chip layers from 200, plates from slot 61 (bank 0: a
                                          ; screen that a key opens over the title hides bank 1)
    chippropall 0, 11, 50                 ; 11: priority, in front of the card (100)
    chip 0, 1, "start"
    chiprects 0, 460, 500, 360, 64, 0, 0, 0, 64
    chipcaption 0, 460, 664, 360, 32, 0, 256, 0, 256, 40, 0x20
    chip 1, 1, "leave"
    chiprects 1, 460, 580, 360, 64, 0, 128, 0, 192
    chipcaption 1, 460, 664, 360, 32, 0, 288, 0, 288, 40, 0x20
    if sys[21] == 1
        chip 2, 1, "continue"
        chiprects 2, 460, 420, 360, 64, 0, 320, 0, 384
        chipcaption 2, 460, 664, 360, 32, 0, 448, 0, 448, 40, 0x20
    endif
    chip 3, 1, "load"
    chiprects 3, 880, 420, 360, 64, 0, 480, 0, 544
    chipcaption 3, 880, 664, 360, 32, 0, 864, 0, 864, 40, 0x20
    chip 4, 1, "config"
    chiprects 4, 880, 500, 360, 64, 0, 608, 0, 672
    chipcaption 4, 880, 664, 360, 32, 0, 896, 0, 896, 40, 0x20
    chip 5, 1, "music"
    chiprects 5, 880, 580, 360, 64, 0, 736, 0, 800
    chipcaption 5, 880, 664, 360, 32, 0, 928, 0, 928, 40, 0x20
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
    chipneighbours 0, 1, 1, 4, 4          ; up, down, left, right
    chipneighbours 1, 0, 0, 5, 5
    chipneighbours 3, 5, 4, 0, 0
    chipneighbours 4, 3, 5, 0, 0
    chipneighbours 5, 4, 3, 1, 1
    if sys[21] == 1
        chipneighbours 2, 1, 0, 3, 3
        chipneighbours 0, 2, 1, 4, 4
        chipneighbours 1, 0, 2, 5, 5
        chipneighbours 3, 5, 4, 2, 2
    endif
    chiphoversound -1, 0, "SSE004"        ; every chip: effect channel 0
    chipcancellabel "menu"
    chipshow 0, 1, 500                    ; the plates fade in
    if sys[21] == 0
        transition 35, 6, 500, 0          ; the greyed plate with them
    endif
menu:
    chipselect 1, 1                       ; a pick deletes the chips, a cancel keeps them

; A new story: the new-game command (below) clears the history of the
; last play, whose pages the backlog would show above the new ones.
start:
    chipend
    bgmfade 0, 1, 0x10000000, 1024, 1000  ; the title's music fades out with the title
    transition 31, 7, 1000, 0             ; fade out; hidden at its end
    transition 34, 7, 1000, 0
    transition 35, 7, 1000, 0
    transition 30, 7, 1000, 0
    trackwait 30, 0
    slotcreate 33, 0, 0                   ; the story starts: the title's pictures go (as at the top)
    slotcreate 31, 0, 0
    slotcreate 34, 0, 0
    slotcreate 60, 0, 0
    slotcreate 61, 0, 0
    sysset 63, 0, 0, 0, 0
    newgame
    move "Story"

continue:
    chipend
    bgmfade 0, 1, 0x10000000, 1024, 1000
    transition 31, 7, 1000, 0
    transition 34, 7, 1000, 0
    transition 35, 7, 1000, 0
    transition 30, 7, 1000, 0
    trackwait 30, 0
    load 102                              ; goes on in the story through SYSLOAD
    newgame                               ; the exit save did not load: a new story
    move "Story"

load:
    chipend
    sysscreen 1                           ; the load screen; a load goes on in the story
    jump "chips"

config:
    chipend
    sysscreen 2                           ; the settings screen
    jump "chips"

music:
    chipend
    bgmfade 0, 1, 0x10000000, 1024, 1000
    transition 31, 7, 1000, 0
    transition 34, 7, 1000, 0
    transition 35, 7, 1000, 0
    transition 30, 7, 1000, 0
    trackwait 30, 0
    move "SysMusic"

leave:
    chipend
; "おわる" asks first, with the question closing the window asks
; (SysQueryExit): its sound, its words, panel and plates, cut from a copy
; of SYSQUERY in slot 36 of the title's own (another query writes slot 70
; while this one waits), the panel on layer 230 and the chips from layer
; 231, in front of the menu. "はい" quits, "いいえ" or a cancel brings the
; menu back.
    se 31, "SSE002"
    slotload 72, "SYSQUERY", 0
    slotcreate 36, 560, 312
    slotblit 36, 0, 0, 560, 312, 72, 0, 0, 0   ; to x, y, w, h from 72 at x, y
    slottext 36, 82, 48, 28, 0xFFFFFFFF, "ゲームを終了しますか？"
    slottext 36, 64, 214, 28, 0xFFFFFFFF, "はい"
    slottext 36, 64, 270, 28, 0xFFFFF0C0, "はい"
    slottext 36, 246, 214, 28, 0xFFFFFFFF, "いいえ"
    slottext 36, 246, 270, 28, 0xFFFFF0C0, "いいえ"
    layerprop 230, 4, 36                 ; 4: the layer's surface slot
    layerrect 230, 0, 0, 0, 560, 200     ; the panel, at (360, 200)
    layerrect 230, 1, 0, 0, 560, 200
    layerpos 230, 360, 200
    layerprop 230, 3, 0x20               ; 3: draw flags; the picture's alpha
    layerpriority 230, 8
    layerprop 230, 1, 1                  ; 1: shown
    chipscreen 231, 36                    ; chip layers from 231, plates from slot 36
    chippropall 0, 11, 6                  ; 11: priority, in front of the panel
    chip 0, 1, "bye"
    chiprects 0, 400, 320, 200, 56, 0, 200, 0, 256
    chip 1, 1, "stay"
    chiprects 1, 680, 320, 200, 56, 200, 200, 200, 256
    chippropall 0, 3, 0x20
    chipneighbours 0, 1, 1, 1, 1          ; up, down, left, right
    chipneighbours 1, 0, 0, 0, 0
    chiphoversound -1, 31, "SSE004"
    chipcancellabel "stay"
    chipshow 0, 1, 150
    chipselect 1, 0                       ; a pick or a cancel deletes the chips

bye:
    chipend
    layerprop 230, 1, 0
    quit

stay:
    chipend
    layerprop 230, 1, 0
    slotcreate 36, 0, 0
    jump "chips"
