; The text settings page over the frozen scene: the message font (the
; installed faces, stepped with the arrows, or the built-in glyph fonts,
; previewed in the field between them and in the window at once), the text
; speed, the window's opacity and the text's look. The page works on the
; settings' copy in per-save integers 31-86 that "SysConfigMode" read; "OK"
; stores it, "キャンセル" or a cancel puts the stored settings back,
; "初期設定" sets this page's defaults; the tabs change pages keeping the copy.
; The page is the sheet SYSCONFIG in surface slot 47 (the engine draws the
; font preview into its (270, 132)-(490, 172)).
    setstate 0, 13
; A clean sheet of its own in slot 47 (a page before wrote on the last
; one), copied from the picture in slot 71 (no other page uses it).
    slotload 71, "SYSCONFIG", 0
    slotcreate 47, 1280, 816
    slotblit 47, 0, 0, 1280, 816, 71, 0, 0, 0
    layerprop 1341, 1, 0                  ; the marks of the page before
    layerprop 1342, 1, 0
    layerprop 1343, 1, 0
    layerprop 1344, 1, 0
    layerprop 1346, 1, 0
    slottext 47, 70, 141, 22, 0xFFE0E0F0, "フォント"
    slottext 47, 70, 211, 22, 0xFFE0E0F0, "文字の速さ"
    slottext 47, 70, 281, 22, 0xFFE0E0F0, "ウィンドウ"
    slottext 47, 70, 351, 22, 0xFFE0E0F0, "文字の縁"
    slottext 47, 302, 210, 24, 0xFFFFFFFF, "0"
    slottext 47, 392, 210, 24, 0xFFFFFFFF, "1"
    slottext 47, 482, 210, 24, 0xFFFFFFFF, "2"
    slottext 47, 572, 210, 24, 0xFFFFFFFF, "3"
    slottext 47, 662, 210, 24, 0xFFFFFFFF, "4"
    slottext 47, 294, 280, 24, 0xFFFFFFFF, "10"
    slottext 47, 392, 280, 24, 0xFFFFFFFF, "8"
    slottext 47, 482, 280, 24, 0xFFFFFFFF, "6"
    slottext 47, 572, 280, 24, 0xFFFFFFFF, "4"
    slottext 47, 662, 280, 24, 0xFFFFFFFF, "2"
    slottext 47, 292, 350, 24, 0xFFFFFFFF, "縁取り"
    slottext 47, 474, 350, 24, 0xFFFFFFFF, "影"
    slottext 47, 608, 350, 24, 0xFFFFFFFF, "なし"
    slottext 47, 740, 210, 20, 0xFFC0C8E0, "0 でページを一度に"
; The tabs and the buttons, written onto the page.
    slottext 47, 336, 32, 24, 0xFFFFFFFF, "テキスト"
    slottext 47, 576, 32, 24, 0xFFFFFFFF, "サウンド"
    slottext 47, 800, 32, 24, 0xFFFFFFFF, "スクリーン"
    slottext 47, 336, 628, 24, 0xFFFFFFFF, "初期設定"
    slottext 47, 624, 628, 24, 0xFFFFFFFF, "OK"
    slottext 47, 800, 628, 24, 0xFFFFFFFF, "キャンセル"
; The page on layer 1340 in front of the frozen scene, the window and the
; menu (a lower priority is further in front); the marks of the chosen
; values on 1341-1344 and the current tab's plate on 1345 in front of it,
; the chips from layer 1350 in front of them.
    layerprop 1340, 4, 47                 ; 4: the layer's surface slot
    layerrect 1340, 0, 0, 0, 1280, 720
    layerrect 1340, 1, 0, 0, 1280, 720
    layerpos 1340, 0, 0
    layerprop 1340, 3, 0x20               ; 3: draw flags; the picture's alpha
    layerpriority 1340, 30
    layerprop 1340, 1, 1                  ; 1: shown
    layerprop 1345, 4, 47
    layerrect 1345, 0, 0, 0, 200, 48
    layerrect 1345, 1, 400, 720, 600, 768
    layerpos 1345, 300, 24
    layerprop 1345, 3, 0x20
    layerpriority 1345, 25
    layerprop 1345, 1, 1
    layerprop 1342, 4, 47
    layerrect 1342, 0, 0, 0, 80, 40
    layerrect 1342, 1, 760, 768, 840, 808
    layerprop 1342, 3, 0x20
    layerpriority 1342, 25
    layerprop 1342, 1, 1
    layerprop 1343, 4, 47
    layerrect 1343, 0, 0, 0, 80, 40
    layerrect 1343, 1, 760, 768, 840, 808
    layerprop 1343, 3, 0x20
    layerpriority 1343, 25
    layerprop 1343, 1, 1
    layerprop 1344, 4, 47
    layerrect 1344, 0, 0, 0, 140, 40
    layerrect 1344, 1, 1120, 768, 1260, 808
    layerprop 1344, 3, 0x20
    layerpriority 1344, 25
    layerprop 1344, 1, 1
; The preview's field, in front of the page: it covers the preview where
; the engine draws it, at the top left of (270, 132)-(490, 172); chip 100
; shows that rectangle again in front of the field, moved so that the
; sample stands in the field's middle.
    layerprop 1346, 4, 47
    layerrect 1346, 0, 0, 0, 220, 40
    layerrect 1346, 1, 640, 720, 860, 760
    layerpos 1346, 270, 132
    layerpriority 1346, 29
    layerprop 1346, 1, 1
    fontlist                              ; the faces listed, the stored one previewed
    chipscreen 1350, 47                   ; chip layers from 1350, plates from slot 47
    chip 87, 1, "tab"
    chiprects 87, 300, 24, 200, 48, 0, 720, 200, 720
    chip 88, 1, "tab"
    chiprects 88, 540, 24, 200, 48, 0, 720, 200, 720
    chip 86, 1, "tab"
    chiprects 86, 780, 24, 200, 48, 0, 720, 200, 720
    chip 85, 1, "defaults"
    chiprects 85, 300, 620, 200, 48, 0, 720, 200, 720
    chip 0, 1, "leave"
    chiprects 0, 540, 620, 200, 48, 0, 720, 200, 720
    chip 1, 1, "leave"
    chiprects 1, 780, 620, 200, 48, 0, 720, 200, 720
    chip 40, 1, "font"
    chiprects 40, 200, 132, 60, 40, 0, 768, 60, 768
    chip 41, 1, "font"
    chiprects 41, 500, 132, 60, 40, 120, 768, 180, 768
    chip 100, 1, "menu"                   ; the preview itself, in the field
    chiprects 100, 278, 143, 220, 40, 270, 132, 270, 132
    chip 101, 1, "speed0"
    chiprects 101, 270, 202, 80, 40, 600, 768, 680, 768
    chip 102, 1, "speed1"
    chiprects 102, 360, 202, 80, 40, 600, 768, 680, 768
    chip 103, 1, "speed2"
    chiprects 103, 450, 202, 80, 40, 600, 768, 680, 768
    chip 104, 1, "speed3"
    chiprects 104, 540, 202, 80, 40, 600, 768, 680, 768
    chip 105, 1, "speed4"
    chiprects 105, 630, 202, 80, 40, 600, 768, 680, 768
    chip 106, 1, "opacity0"
    chiprects 106, 270, 272, 80, 40, 600, 768, 680, 768
    chip 107, 1, "opacity1"
    chiprects 107, 360, 272, 80, 40, 600, 768, 680, 768
    chip 108, 1, "opacity2"
    chiprects 108, 450, 272, 80, 40, 600, 768, 680, 768
    chip 109, 1, "opacity3"
    chiprects 109, 540, 272, 80, 40, 600, 768, 680, 768
    chip 110, 1, "opacity4"
    chiprects 110, 630, 272, 80, 40, 600, 768, 680, 768
    chip 56, 1, "outline"
    chiprects 56, 270, 342, 140, 40, 840, 768, 980, 768
    chip 57, 1, "shadow"
    chiprects 57, 420, 342, 140, 40, 840, 768, 980, 768
    chip 58, 1, "plain"
    chiprects 58, 570, 342, 140, 40, 840, 768, 980, 768
    chippropall 0, 11, 20                 ; 11: priority, in front of the page and the marks
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
    chiphoversound -1, 31, "SSE004"       ; every chip: the system's effect channel
    chipcancellabel "leave"
    chipshow 0, 1, 150
marks:
    layerpos 1342, 270 + var[54] * 90, 202
    layerpos 1343, 270 + var[61] / 2 * 90, 272
    layerpos 1344, 270 + (2 - var[60]) * 150, 342
menu:
    settingspage

font:
    jump "menu"
speed0:
    eval var[54] = 0
    jump "marks"
speed1:
    eval var[54] = 1
    jump "marks"
speed2:
    eval var[54] = 2
    jump "marks"
speed3:
    eval var[54] = 3
    jump "marks"
speed4:
    eval var[54] = 4
    jump "marks"
opacity0:
    eval var[61] = 0
    jump "marks"
opacity1:
    eval var[61] = 2
    jump "marks"
opacity2:
    eval var[61] = 4
    jump "marks"
opacity3:
    eval var[61] = 6
    jump "marks"
opacity4:
    eval var[61] = 8
    jump "marks"
; The looks (variable 60: 2 outline, 1 shadow, 0 plain); the engine shows
; them in the window and draws the preview again, which chip 100 then
; shows anew (its plate put back and redrawn).
outline:
    eval var[60] = 2
    jump "preview"
shadow:
    eval var[60] = 1
    jump "preview"
plain:
    eval var[60] = 0
    jump "preview"
; The page's defaults, the built-in glyph fonts among them: the engine
; draws their preview.
defaults:
preview:
    chipcmd 100, 2, 0                     ; 2: command 1, the plate put back
    jump "marks"
leave:
    chipend
    layerprop 1340, 1, 0
    layerprop 1341, 1, 0
    layerprop 1342, 1, 0
    layerprop 1343, 1, 0
    layerprop 1344, 1, 0
    layerprop 1345, 1, 0
    layerprop 1346, 1, 0
    layerprop 1455, 1, 0                  ; the screen held below a page changed by a tab
    pushwait 606

; A tab whose page is shown already.
tab:
    jump "menu"
