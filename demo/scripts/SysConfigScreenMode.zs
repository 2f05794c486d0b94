; The screen settings page over the frozen scene: the screen effects, the
; confirmation before a save or a load on their screens, and the one before
; the window's quick save and load, its back-to-the-choice button (R) and
; Z (off at first: those act at once). The tabs, "OK", "キャンセル",
; "初期設定" and the cancel as on the text page ("SysConfigTextMode").
    setstate 0, 15
; A clean sheet of its own in slot 47 (a page before wrote on the last
; one), copied from the picture in slot 71 (no other page uses it).
    slotload 71, "SYSCONFIG", 0
    slotcreate 47, 1280, 816
    slotblit 47, 0, 0, 1280, 816, 71, 0, 0, 0
    slotblit 47, 60, 330, 1160, 66, 71, 60, 430, 0   ; the sheet's fourth row, which this page
                                                      ; has no setting for: the plain sheet over it
    layerprop 1341, 1, 0                  ; the marks of the page before
    layerprop 1342, 1, 0
    layerprop 1343, 1, 0
    layerprop 1344, 1, 0
    layerprop 1346, 1, 0
    slottext 47, 70, 141, 22, 0xFFE0E0F0, "画面の効果"
    slottext 47, 70, 211, 22, 0xFFE0E0F0, "セーブの確認"
    slottext 47, 308, 140, 24, 0xFFFFFFFF, "オン"
    slottext 47, 458, 140, 24, 0xFFFFFFFF, "オフ"
    slottext 47, 308, 210, 24, 0xFFFFFFFF, "オン"
    slottext 47, 458, 210, 24, 0xFFFFFFFF, "オフ"
    slottext 47, 70, 281, 22, 0xFFE0E0F0, "操作の確認"
    slottext 47, 308, 280, 24, 0xFFFFFFFF, "オン"
    slottext 47, 458, 280, 24, 0xFFFFFFFF, "オフ"
    slottext 47, 600, 282, 20, 0xFFC0C8E0, "戻る・Qセーブ・Qロードの前に"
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
    layerpos 1345, 780, 24
    layerprop 1345, 3, 0x20
    layerpriority 1345, 25
    layerprop 1345, 1, 1
    layerprop 1341, 4, 47
    layerrect 1341, 0, 0, 0, 140, 40
    layerrect 1341, 1, 1120, 768, 1260, 808
    layerprop 1341, 3, 0x20
    layerpriority 1341, 25
    layerprop 1341, 1, 1
    layerprop 1342, 4, 47
    layerrect 1342, 0, 0, 0, 140, 40
    layerrect 1342, 1, 1120, 768, 1260, 808
    layerprop 1342, 3, 0x20
    layerpriority 1342, 25
    layerprop 1342, 1, 1
    layerprop 1343, 4, 47
    layerrect 1343, 0, 0, 0, 140, 40
    layerrect 1343, 1, 1120, 768, 1260, 808
    layerprop 1343, 3, 0x20
    layerpriority 1343, 25
    layerprop 1343, 1, 1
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
    chip 11, 1, "effect0"
    chiprects 11, 270, 132, 140, 40, 840, 768, 980, 768
    chip 12, 1, "effect1"
    chiprects 12, 420, 132, 140, 40, 840, 768, 980, 768
    chip 13, 1, "confirm0"
    chiprects 13, 270, 202, 140, 40, 840, 768, 980, 768
    chip 14, 1, "confirm1"
    chiprects 14, 420, 202, 140, 40, 840, 768, 980, 768
    chip 15, 1, "quick0"
    chiprects 15, 270, 272, 140, 40, 840, 768, 980, 768
    chip 16, 1, "quick1"
    chiprects 16, 420, 272, 140, 40, 840, 768, 980, 768
    chippropall 0, 11, 20                 ; 11: priority, in front of the page and the marks
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
    chiphoversound -1, 31, "SSE004"       ; every chip: the system's effect channel
    chipcancellabel "leave"
    chipshow 0, 1, 150
marks:
    layerpos 1341, 270 + (1 - (var[34] != 0)) * 150, 132
    layerpos 1342, 270 + (1 - (var[32] != 0)) * 150, 202
    layerpos 1343, 270 + (1 - (var[39] != 0)) * 150, 272
menu:
    settingspage

effect0:
    eval var[34] = 1
    jump "marks"
effect1:
    eval var[34] = 0
    jump "marks"
confirm0:
    eval var[32] = 1
    jump "marks"
confirm1:
    eval var[32] = 0
    jump "marks"
quick0:
    eval var[39] = 1
    jump "marks"
quick1:
    eval var[39] = 0
    jump "marks"
defaults:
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
