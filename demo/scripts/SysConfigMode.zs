; The settings screen (the menu's 設定 and the title's): the settings' copy
; that the three pages work on is read into per-save integers 31-86 (read
; code, variable), then the text page opens in place of this one. The pages
; keep the copy while the tabs change them; "OK" stores it (chip 0).
    setstate 0, 4
; A question open under the screen (a key opened the screen over it) was
; ended by it without its own script's end: its panel and plates (layers
; 1440 to 1442) are taken away, or they would stay over the story.
    layerprop 1440, 1, 0
    layerprop 1441, 1, 0
    layerprop 1442, 1, 0
    sysget 16, 31                     ; smart mouse
    sysget 30, 32                     ; save and load confirmation
    sysget 67, 33                     ; option 67
    sysget 10, 34                     ; screen effects
    sysget 22, 36                     ; music on
    sysget 23, 37                     ; effects on
    sysget 24, 38                     ; voices on
    sysget 94, 39                     ; quick confirmation
    sysget 18, 49                     ; master volume (kept as read)
    sysget 18, 50                     ; master volume
    sysget 19, 51                     ; music volume
    sysget 20, 52                     ; effect volume
    sysget 21, 53                     ; voice volume
    sysget 12, 54                     ; text speed
    sysget 60, 55                     ; no voice wait
    sysget 15, 56                     ; skip unread
    sysget 14, 57                     ; skip after a choice
    sysget 26, 58                     ; voice wait
    sysget 25, 59                     ; voice cut
    sysget 34, 60                     ; look: 0 plain, 1 shadow, 2 outline
    sysget 13, 61                     ; window opacity (read, then 10 - it)
    sysget 31, 62                     ; auto wait per character
    sysget 68, 63                     ; auto base wait
    sysget 76, 64                     ; motion effects
    sysget 83, 65                     ; Space cancels
    sysget 84, 66                     ; Esc minimises
    sysget 85, 67                     ; automatic read skip
    sysget 86, 68                     ; click stops auto
    sysget 95, 69                     ; stretch fill
    eval var[61] = 10 - var[61]
    eval var[35] = 2
    eval var[40] = 1
    eval var[41] = 1
    eval var[42] = 1
; The character voices (codes 38, 39: bits of the two masks) and the script
; options (61): the bit number in the variable before the read.
    eval var[70] = 0
    sysget 38, 70
    eval var[71] = 1
    sysget 38, 71
    eval var[72] = 2
    sysget 38, 72
    eval var[73] = 3
    sysget 38, 73
    eval var[74] = 4
    sysget 38, 74
    eval var[75] = 5
    sysget 38, 75
    eval var[76] = 0
    sysget 39, 76
    eval var[77] = 1
    sysget 39, 77
    eval var[78] = 2
    sysget 39, 78
    eval var[79] = 3
    sysget 39, 79
    eval var[80] = 4
    sysget 39, 80
    eval var[81] = 5
    sysget 39, 81
    eval var[82] = 0
    sysget 61, 82
    eval var[83] = 1
    sysget 61, 83
    eval var[84] = 2
    sysget 61, 84
    eval var[85] = 3
    sysget 61, 85
    eval var[86] = 4
    sysget 61, 86
    sysscreen 3                           ; the text page
