; The music page, reached from the title's "おんがく": the game's two pieces
; in a list whose title plate "おんがく" (chip 339) slides in from the left
; while the plates fade in; the page waits for the slide (chipmovewait),
; then plays the first piece. A pick plays its piece; "つぎの曲" (chip 100)
; plays the other one, and so does the page by itself once the piece has
; played through (per-save integer 301 on, 304 off: the music player's
; automatic advance); "もどる" (chip 40) or a cancel (the right button)
; fades the music out and goes back to the title. Per-save integer 310 is
; the piece playing (0 "bgm01", 1 "bgm02"), which a note "♪" on layer 379
; marks at the left end of its plate. The plates are TITLEMENU's, copied
; into slot 62 (its pairs of normal and hover plates) with the texts
; written onto them; the note is written below them.
    eval var[301] = 1                     ; moves on after a whole pass
    eval var[303] = 0
    eval var[304] = 0
    eval var[310] = 0
    slotload 60, "TITLEMENU", 0
    slotcreate 62, 360, 640               ; then copies into 62 (to x, y, w, h from 60 at x, y)
    slotblit 62, 0, 0, 360, 128, 60, 0, 0, 0      ; "bgm01" at y 0 (hover 64)
    slotblit 62, 0, 128, 360, 128, 60, 0, 0, 0    ; "bgm02" at y 128
    slotblit 62, 0, 256, 360, 128, 60, 0, 0, 0    ; "つぎの曲" at y 256
    slotblit 62, 0, 384, 360, 128, 60, 0, 128, 0  ; "もどる" at y 384 (the second pair)
    slotblit 62, 0, 512, 360, 64, 60, 0, 0, 0     ; the title plate at y 512
    slottext 62, 90, 16, 28, 0xFFFFFFFF, "つきのうた"
    slottext 62, 90, 80, 28, 0xFFFFF0C0, "つきのうた"
    slottext 62, 36, 144, 28, 0xFFFFFFFF, "よるのオルゴール"
    slottext 62, 36, 208, 28, 0xFFFFF0C0, "よるのオルゴール"
    slottext 62, 108, 272, 28, 0xFFFFFFFF, "つぎの曲"
    slottext 62, 108, 336, 28, 0xFFFFF0C0, "つぎの曲"
    slottext 62, 126, 400, 28, 0xFFFFFFFF, "もどる"
    slottext 62, 126, 464, 28, 0xFFFFF0C0, "もどる"
    slottext 62, 108, 528, 28, 0xFFFFFFFF, "おんがく"
    slottext 62, 10, 592, 28, 0xFFFFD060, "♪"
    layerprop 379, 4, 62                 ; the note: 48 x 64 of slot 62 at (0, 576)
    layerrect 379, 0, 0, 0, 48, 64
    layerrect 379, 1, 0, 576, 48, 640
    layerprop 379, 3, 0x20
    layerpriority 379, 45                ; in front of the plates (50)

    chipscreen 380, 62                    ; chip layers from 380, plates from slot 62 (bank 0:
                                          ; a screen that a key opens hides bank 1)
    chippropall 0, 11, 50                 ; 11: priority
    chip 0, 1, "piece1"
    chiprects 0, 460, 230, 360, 64, 0, 0, 0, 64
    chip 1, 1, "piece2"
    chiprects 1, 460, 310, 360, 64, 0, 128, 0, 192
    chip 100, 1, "next"
    chiprects 100, 460, 390, 360, 64, 0, 256, 0, 320
    chip 40, 1, "back"
    chiprects 40, 460, 500, 360, 64, 0, 384, 0, 448
    chip 339, 1, "wait"
    chiprects 339, 460, 120, 360, 64, 0, 512, 0, 512
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
    chipneighbours 0, 40, 1, 0, 0         ; up, down, left, right
    chipneighbours 1, 0, 100, 1, 1
    chipneighbours 100, 1, 40, 100, 100
    chipneighbours 40, 100, 0, 40, 40
    chiphoversound -1, 0, "SSE004"        ; every chip: effect channel 0
    chipcancellabel "back"
    chipshow 0, 1, 500                    ; the plates fade in
    chipcmd 339, 1, 0                     ; 1: command 0, the title plate is no button
    chipquery 339, 17, 311                ; its main layer slides in from the left
    layerpos var[311], -400, 120
    movelayer var[311], 460, 120, 600
    chipmovewait

piece1:
    eval var[310] = 0
    layerpos 379, 460, 230               ; the note on the piece's plate
    layerprop 379, 1, 1
    bgm 0, "bgm01", 0, 0, 1, 176400       ; loops from its loop start (4 s in)
    jump "wait"

piece2:
    eval var[310] = 1
    layerpos 379, 460, 310
    layerprop 379, 1, 1
    bgm 0, "bgm02", 0, 0, 1, 110248       ; loops from its loop start (2.5 s in)
    jump "wait"

next:
    if var[310] == 0
        jump "piece2"
    endif
    jump "piece1"

wait:
    musicplayer

back:
    layerprop 379, 1, 0
    chipend
    bgmfade 0, 1, 0x10000000, 1024, 1000
    bgmwait 0
    move "SysTitle"
