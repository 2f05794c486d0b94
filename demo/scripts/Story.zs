; The first scene. Every wait ends by a click or by a timer (a fade, a
; transition, the end of the music), so an input file of clicks plays it
; through: `ziza-run GAME_DIR --frames N --input demo/clicks.txt`.
;
; The morning field arrives through the rule wipe, the music starts and
; loops, Mina fades in, a bird crosses the sky while two leaves tumble
; down, the window opens, she hops and talks, her face beside her lines (a
; speaker name, ruby,
; a colour and a size change, one voiced line, a page of two pages); an
; effect sounds as a page turns and a gust shakes the screen, she changes
; with a cross-fade, she asks where to go (the answer, kept in var[200],
; decides whether her wildflowers lie at the station and one of her lines
; there), the background changes to the station, a panorama
; wider than the screen, with a scene transition and pans across it while
; heat shimmers over it, where a lamp flickers, the departure board changes
; and rain sets in; Mina greets by the hour and asks the player's name;
; the rain fades out and the scene fades to black while the music fades
; out; then the title menu comes back.

; The story is in play until just before it ends: saves are allowed and
; the orderly quit writes the exit save (slot 102), which the title's
; "つづきから" and the window's Z load. The title began it with a new game
; (its history, the backlog, is empty).
    playstate 1
    dispname "朝の野原"                    ; the caption of the saves made here

; The background with the rule picture RULE001 (vague width 64).
    bgrule "BG001", "RULE001", 0, 12, 1500, 64
    bgm 0, "bgm01", 0, 0, 1, 176400       ; loops from its loop start (4 s in)
    charshowwait 0, "CH001", 0, 6, 800, 0 ; a fade in through character slot 0

; This play's return point (R), once its first picture shows: the one of
; an earlier play stays across a new story, and R would go back into it.
; A fresh capture of the screen first (set code 33) for its thumbnail. As
; every save of a script's, it is the save list's newest until the
; player's next save.
    sysset 33, 0, 0, 0, 0
    save 101

; A bird crosses the morning sky from the left, speeding up from one to
; eight pixels a frame and rising a little (16.16 values: velocity x, y,
; acceleration x, y, velocity limit x, y, acceleration limit x, y, frames).
    slotload 40, "BIRD", 0
    layerprop 40, 7, 0
    layerpos 40, -80, 200
    layerprop 40, 1, 1                    ; 1: shown
    movetrack 40, 0x10000, -0x4000, 0x800, 0, 0x80000, 0, 0, 0, 400

; Two leaves tumble down over the field (layers 44 and 45 show slot 44).
    slotload 44, "LEAF", 0
    layerprop 44, 4, 44
    layerprop 45, 4, 44
    layerprop 44, 7, 0
    layerprop 45, 7, 0
    layerprop 44, 3, 0x20
    layerprop 45, 3, 0x20
    layerpriority 44, 2400
    layerpriority 45, 2400
    layerpos 44, 300, -40
    layerpos 45, 880, -240
    layeraction 44, 49, 0, 0, 0           ; 49: a falling leaf, endless
    layeraction 45, 49, 0, 0, 0

    face "FACE001"                        ; Mina's face, shown with the window
    window 1, 1                           ; the window fades in
    layeraction 3, 6, 0, 0, -16, 32, 1    ; Mina hops as she greets: one cycle of a shake
    msg #, "#F【ミナ】#F「おはよう！　今日はいい天気だね。」"
; Once the first page has shown, the exit save of this play (set code 65),
; with the page in its thumbnail and the scene's caption: "つづきから" after
; a kill goes on from here, not from an earlier play. Each choice and each
; save writes it again, so that a kill loses nothing the player confirmed.
    sysset 33, 0, 0, 0, 0
    sysset 65, 0, 0, 0, 0
    msg #, "#F【ミナ】#F「見て、あの空#<そら>。雲#<くも>がひとつもないよ。」", "xaa0001"
    se 0, "SSE002"                        ; the page turns with an effect
    sceneaction 5, 12, 64, 3              ; a gust shakes the screen; the wait ends with it
    msg #, "風が吹いて、草の海が波のように揺#<ゆ>れた。\n遠くで鳥が鳴いている。"
    faceswitch 1                          ; the narration took her face away: back for her line
    msg #, "#F【ミナ】#F「ねえ、少し歩こうか。\nこの先に小さな川があるの。\n水がとても冷たくて、\n夏でも足をつけると気持ちいいんだ。\nそれに、川の向こうには……\n古い駅が残っているんだよ。」"

; Mina changes: the second picture cross-fades over the first, and her face
; changes with it.
    face "FACE002"
    charshowwait 0, "CH002", 0, 6, 800, 0
    msg #, "#F【ミナ】#F「#CFF44ほら#C$、あれが#S24駅#S$。\nもう電車は来ないけどね。」"

; A choice: two answers zoom in mid-screen; each has its own line of Mina,
; and both go on to the station. The answer stays in var[200] (1 walked, 2
; stayed), which the saves keep: at the station it decides whether her
; wildflowers lie on the platform and what she says before she asks the
; player's name.
    msg #, "#F【ミナ】#F「どうする？」"
    choiceclear
    choiceadd "歩く", "walk"
    choiceadd "待つ", "stay"
    choice
; The answer is confirmed: the exit save goes on from it.
walk:
    sysset 65, 0, 0, 0, 0
    eval var[200] = 1
    msg #, "#F【ミナ】#F「うん、線路に沿って行こう。」"
    jump "station"
stay:
    sysset 65, 0, 0, 0, 0
    eval var[200] = 2
    msg #, "#F【ミナ】#F「じゃあ、ここで少し休もうか。」"
station:
    dispname "古い駅"                      ; the caption of the saves made at the station

; The station: the window hides, Mina is marked for the next scene, and the
; scene changes with a cross-fade of the whole screen. The station's
; picture is 1920 pixels wide: its page (layer 1, the hidden one) shows 1284
; of them at (-2, 0), two pixels past each edge of the screen for the heat
; shimmer below to shift its lines into, and then pans to the right end in
; eight seconds.
    window 0, 1
    faceswitch -1                         ; her face stays with the field (the page is kept)
    layerprop 44, 1, 0                    ; the leaves stay on the field
    layerprop 45, 1, 0
; The platform's sky follows the hour of the player's clock (read code 5
; into var[30]: 5-10 the morning, 11-16 the afternoon, else the night), as
; the narration and the greeting below do.
    sysget 5, 30
    if var[30] >= 5 && var[30] <= 10
        bgprepare "BG002M"
    elif var[30] >= 11 && var[30] <= 16
        bgprepare "BG002"
    else
        bgprepare "BG002N"
    endif
    layerrect 1, 1, 0, 0, 1284, 720       ; the source: the left 1284 pixels
    layersize 1, 1284, 720
    layerpos 1, -2, 0
    charshow 0, "CH002", 0, 0, 0, 0       ; type 0: shown by the next scene transition
    scenetransition 0, 6, 1200, 0
    trackwait 1023, 0
    slotcreate 0, 0, 0                    ; the field (the hidden page) and the rule are let go:
    slotcreate 2, 0, 0                    ; empty surfaces in their slots, and the picture
    sysset 63, 0, 0, 0, 0                 ; cache frees the pictures nothing holds (63)
; Heat shimmers over the platform: a raster wave of layer 1 grows to two
; pixels and stays (0x80000000), until it fades out before the end; its
; lines shift into the layer's margins, so no edge of the screen is left
; bare.
    layeraction 1, 10, 0, 0, 0, 0x1000, 2, 12, -2147483648, 6   ; -2147483648: 0x80000000
    scrolllayer 1, 636, 0, 8000

; The station's lamp (layer 42, slot 42: a strip of four cells, flickering
; endlessly between opacities 150 and 256) and its departure board (layer
; 43, slot 43: pictures named in str[10]-str[12], each shown for var[10]-
; var[12] frames), in front of the background and behind Mina, pan with it.
    slotload 42, "LAMP", 0
    layerprop 42, 4, 42
    layerprop 42, 3, 0x20
    layerrect 42, 0, 0, 0, 60, 90
    layerrect 42, 1, 0, 0, 60, 90
    layerpos 42, 1100, 330
    layerpriority 42, 2800
    layerprop 42, 22, 0x101               ; 22: blit flags; a normal blend at the layer's opacity
    layerprop 42, 26, 256                 ; 26, 27: the levels the flicker runs between
    layerprop 42, 27, 150
    layeranim 42, 31, 0, 0, 0x88000000, 0, 4, 150, 0x50, 80
    movelayer 42, 460, 330, 8000
    eval str[10] = "BOARD1"
    eval str[11] = "BOARD2"
    eval str[12] = "BOARD3"
    eval var[10] = 60
    eval var[11] = 60
    eval var[12] = 1
    slotload 43, "BOARD1", 0
    layerprop 43, 4, 43
    layerprop 43, 7, 0
    layerpos 43, 690, 338
    layerpriority 43, 2800
    layeranim 43, 45, 0, 0, 0, 10, 10, 3
    movelayer 43, 50, 338, 8000
; Who walked along the tracks brought wildflowers: they lie by the wall
; (layer 46, slot 46) and pan with it.
    if var[200] == 1
        slotload 46, "FLOWERS", 0
        layerprop 46, 4, 46
        layerprop 46, 7, 0
        layerprop 46, 3, 0x20
        layerpos 46, 960, 420
        layerpriority 46, 2800
        layerprop 46, 1, 1
        movelayer 46, 320, 420, 8000
    endif
; Rain between Mina (2500) and the message window (2000 to 2050): 160
; streaks falling to the right at about 70 degrees.
    weather 12, 160, 2100, 2200, 0x02, 4, 0, 0, 1280, 720
    window 1, 1
; The light on the platform follows the hour its sky was chosen by.
    if var[30] >= 5 && var[30] <= 10
        msg #, "古い駅のホームに、朝の光が差していた。\n二人はしばらく、何も言わずに線路を見ていた。"
    elif var[30] >= 11 && var[30] <= 16
        msg #, "古い駅のホームに、午後の光が差していた。\n二人はしばらく、何も言わずに線路を見ていた。"
    else
        msg #, "古い駅のホームに、街灯の明かりがにじんでいた。\n二人はしばらく、何も言わずに線路を見ていた。"
    endif

; Where to go: two chips over the platform, "川へ" and "駅に残る", their
; plates cut from STATIONMENU in slot 41 (a normal and a hover plate each,
; their words drawn in the picture) on chip layers 60 and 61. A saved game
; keeps the pictures of slots 0-47 by their names only: the plates' slot is
; one of those, and words written onto it here would be gone after a load. The
; selection runs as the hooked form: the script pushes wait code 68, and a
; pick jumps to the chip's label (mode 1: the chips are deleted). Each
; answer has its own line of Mina; both go on to the end.
    slotload 41, "STATIONMENU", 0         ; the plates with their words: a load brings them back
    chipscreen 60, 41                     ; chip layers from 60, plates from slot 41
    chippropall 0, 11, 2060               ; 11: priority, in front of the rain (2100 on), behind the
                                          ; window (2000 to 2050), so the backlog covers them
    chip 0, 1, "river"
    chiprects 0, 460, 220, 360, 64, 0, 0, 0, 64
    chip 1, 1, "platform"
    chiprects 1, 460, 310, 360, 64, 0, 128, 0, 192
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
    chipneighbours 0, 1, 1, 1, 1          ; up, down, left, right
    chipneighbours 1, 0, 0, 0, 0
    chiphoversound -1, 0, "SSE004"
    chipshow 0, 1, 300                    ; the plates fade in
    chipbegin 1, 0
    pushwait 68

river:
    save 101                              ; the choice is the return point (R), as a choice of
                                          ; the window's is: under the chips' lock the save
                                          ; holds the game from before the choice
    sysset 65, 0, 0, 0, 0                 ; and the exit save, the same
    chipend
    faceswitch 1                          ; her face again for her line
    msg #, "#F【ミナ】#F「川へ行こう。\n雨の川も、きっときれいだよ。」"
    jump "ending"

platform:
    save 101                              ; the return point, as at "river"
    sysset 65, 0, 0, 0, 0                 ; and the exit save
    chipend
    faceswitch 1                          ; her face again for her line
    msg #, "#F【ミナ】#F「じゃあ、もう少しここにいよう。\n電車は来ないけど、待つのは好きなんだ。」"

ending:
; Before they part, Mina greets by the hour of the player's clock (read
; code 5 into var[30]: 5-10 the morning, 11-16 the day, else the evening)
; and asks the player's name (set code 80: the name dialog, which offers
; the story's name in str[1] until the player has stored one), which her
; last line speaks ("#N1").
    sysget 5, 30
    if var[30] >= 5 && var[30] <= 10
        msg #, "#F【ミナ】#F「まだ朝なんだね。早起きさん、おはよう。」"
    elif var[30] >= 11 && var[30] <= 16
        msg #, "#F【ミナ】#F「もうお昼を過ぎたんだね。こんにちは。」"
    else
        msg #, "#F【ミナ】#F「もう夜なんだね。こんばんは。」"
    endif
    if var[200] == 1
        msg #, "#F【ミナ】#F「この花、線路で摘んだの。\nそういえば、まだ名前を聞いてなかったね。」"
    else
        msg #, "#F【ミナ】#F「ゆっくり休めてよかった。\nそういえば、まだ名前を聞いてなかったね。」"
    endif
    eval str[1] = "ソラ"                   ; the name the dialog offers (at most four characters)
    sysset 80, 0, 0, 0, 0                 ; the name dialog
    sysset 65, 0, 0, 0, 0                 ; the name confirmed: the exit save goes on from here
    msg #, "#F【ミナ】#F「#N1、いい名前だね。\nまた会おうね。」"
    layeraction 1, 10, 0, 0, 0, -0x2000, 0, 12, 0x2000000, 6   ; continues down to 0 and ends

; The end: the rain fades out, black over the whole story, the music
; fades out, a second of silence, and the story is over: `zufopen` resets
; it (layers, sound, the window) and the title menu comes back. The black
; (priority 1000) lies in front of every layer of the story (2000 and on)
; and behind the screens and questions (their layers up to 499) and the
; in-game menu: a screen that a key or the close button opens over it
; shows, and the story goes on to the title once it is left.
    window 0, 1
    weatherupdate 0, 600
    colourlayer 1000, 0x000000, 1000, 25, 1500, 0
    bgmfade 0, 1, 0x10000000, 1024, 2000
    bgmwait 0
    wait 1000
    playstate 0
    zufopen "SysTitle"
