; The sound settings page over the frozen scene: the volumes of the music,
; the effects and the voices (heard at once as they change) and the music
; switch. The tabs, "OK", "キャンセル", "初期設定" and the cancel as on the
; text page ("SysConfigTextMode").
    setstate 0, 14
    slotload 47, "SYSCONFIG", 0
    layerprop 1341, 1, 0                  ; the marks of the page before
    layerprop 1342, 1, 0
    layerprop 1343, 1, 0
    layerprop 1344, 1, 0
    layerprop 1346, 1, 0
    slottext 47, 70, 140, 24, 0xFFE0E0F0, "音楽"
    slottext 47, 70, 210, 24, 0xFFE0E0F0, "効果音"
    slottext 47, 70, 280, 24, 0xFFE0E0F0, "ボイス"
    slottext 47, 70, 350, 24, 0xFFE0E0F0, "音楽の再生"
    slottext 47, 304, 140, 24, 0xFFFFFFFF, "0"
    slottext 47, 394, 140, 24, 0xFFFFFFFF, "2"
    slottext 47, 484, 140, 24, 0xFFFFFFFF, "4"
    slottext 47, 574, 140, 24, 0xFFFFFFFF, "6"
    slottext 47, 664, 140, 24, 0xFFFFFFFF, "8"
    slottext 47, 748, 140, 24, 0xFFFFFFFF, "10"
    slottext 47, 304, 210, 24, 0xFFFFFFFF, "0"
    slottext 47, 394, 210, 24, 0xFFFFFFFF, "2"
    slottext 47, 484, 210, 24, 0xFFFFFFFF, "4"
    slottext 47, 574, 210, 24, 0xFFFFFFFF, "6"
    slottext 47, 664, 210, 24, 0xFFFFFFFF, "8"
    slottext 47, 748, 210, 24, 0xFFFFFFFF, "10"
    slottext 47, 304, 280, 24, 0xFFFFFFFF, "0"
    slottext 47, 394, 280, 24, 0xFFFFFFFF, "2"
    slottext 47, 484, 280, 24, 0xFFFFFFFF, "4"
    slottext 47, 574, 280, 24, 0xFFFFFFFF, "6"
    slottext 47, 664, 280, 24, 0xFFFFFFFF, "8"
    slottext 47, 748, 280, 24, 0xFFFFFFFF, "10"
    slottext 47, 316, 350, 24, 0xFFFFFFFF, "オン"
    slottext 47, 466, 350, 24, 0xFFFFFFFF, "オフ"
; The tabs and the buttons, written onto the page.
    slottext 47, 348, 34, 26, 0xFFFFFFFF, "テキスト"
    slottext 47, 588, 34, 26, 0xFFFFFFFF, "サウンド"
    slottext 47, 810, 34, 26, 0xFFFFFFFF, "スクリーン"
    slottext 47, 352, 632, 24, 0xFFFFFFFF, "初期設定"
    slottext 47, 622, 632, 24, 0xFFFFFFFF, "OK"
    slottext 47, 816, 632, 24, 0xFFFFFFFF, "キャンセル"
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
    layerpos 1345, 540, 24
    layerprop 1345, 3, 0x20
    layerpriority 1345, 25
    layerprop 1345, 1, 1
    layerprop 1341, 4, 47
    layerrect 1341, 0, 0, 0, 80, 40
    layerrect 1341, 1, 760, 768, 840, 808
    layerprop 1341, 3, 0x20
    layerpriority 1341, 25
    layerprop 1341, 1, 1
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
    chip 11, 1, "bgm0"
    chiprects 11, 270, 132, 80, 40, 600, 768, 680, 768
    chip 12, 1, "bgm1"
    chiprects 12, 360, 132, 80, 40, 600, 768, 680, 768
    chip 13, 1, "bgm2"
    chiprects 13, 450, 132, 80, 40, 600, 768, 680, 768
    chip 14, 1, "bgm3"
    chiprects 14, 540, 132, 80, 40, 600, 768, 680, 768
    chip 15, 1, "bgm4"
    chiprects 15, 630, 132, 80, 40, 600, 768, 680, 768
    chip 16, 1, "bgm5"
    chiprects 16, 720, 132, 80, 40, 600, 768, 680, 768
    chip 21, 1, "se0"
    chiprects 21, 270, 202, 80, 40, 600, 768, 680, 768
    chip 22, 1, "se1"
    chiprects 22, 360, 202, 80, 40, 600, 768, 680, 768
    chip 23, 1, "se2"
    chiprects 23, 450, 202, 80, 40, 600, 768, 680, 768
    chip 24, 1, "se3"
    chiprects 24, 540, 202, 80, 40, 600, 768, 680, 768
    chip 25, 1, "se4"
    chiprects 25, 630, 202, 80, 40, 600, 768, 680, 768
    chip 26, 1, "se5"
    chiprects 26, 720, 202, 80, 40, 600, 768, 680, 768
    chip 31, 1, "voice0"
    chiprects 31, 270, 272, 80, 40, 600, 768, 680, 768
    chip 32, 1, "voice1"
    chiprects 32, 360, 272, 80, 40, 600, 768, 680, 768
    chip 33, 1, "voice2"
    chiprects 33, 450, 272, 80, 40, 600, 768, 680, 768
    chip 34, 1, "voice3"
    chiprects 34, 540, 272, 80, 40, 600, 768, 680, 768
    chip 35, 1, "voice4"
    chiprects 35, 630, 272, 80, 40, 600, 768, 680, 768
    chip 36, 1, "voice5"
    chiprects 36, 720, 272, 80, 40, 600, 768, 680, 768
    chip 42, 1, "music0"
    chiprects 42, 270, 342, 140, 40, 840, 768, 980, 768
    chip 43, 1, "music1"
    chiprects 43, 420, 342, 140, 40, 840, 768, 980, 768
    chippropall 0, 11, 20                 ; 11: priority, in front of the page and the marks
    chippropall 0, 3, 0x20                ; 3: draw flags; the plates' own alpha
    chiphoversound -1, 31, "SSE004"       ; every chip: the system's effect channel
    chipcancellabel "leave"
    chipshow 0, 1, 150
marks:
    layerpos 1341, 270 + var[51] / 2 * 90, 132
    layerpos 1342, 270 + var[52] / 2 * 90, 202
    layerpos 1343, 270 + var[53] / 2 * 90, 272
    layerpos 1344, 270 + (1 - (var[36] != 0)) * 150, 342
menu:
    settingspage

; The volumes, heard at once (set code 19 music, 20 effects, 21 voices).
bgm0:
    eval var[51] = 0
    sysset 19, var[51], 0, 0, 0
    jump "marks"
bgm1:
    eval var[51] = 2
    sysset 19, var[51], 0, 0, 0
    jump "marks"
bgm2:
    eval var[51] = 4
    sysset 19, var[51], 0, 0, 0
    jump "marks"
bgm3:
    eval var[51] = 6
    sysset 19, var[51], 0, 0, 0
    jump "marks"
bgm4:
    eval var[51] = 8
    sysset 19, var[51], 0, 0, 0
    jump "marks"
bgm5:
    eval var[51] = 10
    sysset 19, var[51], 0, 0, 0
    jump "marks"
se0:
    eval var[52] = 0
    sysset 20, var[52], 0, 0, 0
    jump "marks"
se1:
    eval var[52] = 2
    sysset 20, var[52], 0, 0, 0
    jump "marks"
se2:
    eval var[52] = 4
    sysset 20, var[52], 0, 0, 0
    jump "marks"
se3:
    eval var[52] = 6
    sysset 20, var[52], 0, 0, 0
    jump "marks"
se4:
    eval var[52] = 8
    sysset 20, var[52], 0, 0, 0
    jump "marks"
se5:
    eval var[52] = 10
    sysset 20, var[52], 0, 0, 0
    jump "marks"
voice0:
    eval var[53] = 0
    sysset 21, var[53], 0, 0, 0
    jump "marks"
voice1:
    eval var[53] = 2
    sysset 21, var[53], 0, 0, 0
    jump "marks"
voice2:
    eval var[53] = 4
    sysset 21, var[53], 0, 0, 0
    jump "marks"
voice3:
    eval var[53] = 6
    sysset 21, var[53], 0, 0, 0
    jump "marks"
voice4:
    eval var[53] = 8
    sysset 21, var[53], 0, 0, 0
    jump "marks"
voice5:
    eval var[53] = 10
    sysset 21, var[53], 0, 0, 0
    jump "marks"
music0:
    eval var[36] = 1
    jump "marks"
music1:
    eval var[36] = 0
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
