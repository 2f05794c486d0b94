; The title: a click starts the story, or it starts by itself after five
; seconds.
    msgnv #, "ziza デモ ―― クリックで始まります"
    event 8, 0, 5000, "start"             ; time limit
    click
    eventoff
start:
    eval var[2] = var[2] + 1              ; times the story began
    move "Story"
